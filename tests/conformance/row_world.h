// The world a row runs in, one implementation for each side: row_world_win32.cpp puts the
// state into Windows (the registry under the rows' own key, files in a fresh folder, the
// process's environment), row_world_fake.cpp into a fake::World. Either way the platform
// operations then answer from that state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "rows.h"

namespace conformance {

class RowWorld {
 public:
  // Puts the row's state into the world; the row's code page must be one this side runs
  // (RunsCodePage).
  explicit RowWorld(const Row& row);
  // Removes everything the row put there or its calls made.
  ~RowWorld();
  RowWorld(const RowWorld&) = delete;
  RowWorld& operator=(const RowWorld&) = delete;

  // The bytes of the file at path, or nothing when no file is there.
  std::optional<std::string> FileBytes(const std::string& path) const;

  // The number of the clipboard format the row names (registered for it).
  std::uint32_t ClipboardFormat(const std::string& name);

  // Before a call that shows an information box with the caption: watches for the box,
  // reads it and dismisses it with its OK button (Windows; the fake records its boxes). After
  // the call: what showed, "box <caption> <text> <buttons>", or "no box".
  void WatchForBox(const std::string& caption);
  std::string BoxShown();

  // Whether this side runs rows of the ANSI code page: Windows only its process's own
  // (GetACP), the fake any the rows use.
  static bool RunsCodePage(unsigned codePage);
  // The side's name for the failure messages, and whether it answers as Wine does.
  static const char* Side();
  static bool IsWine();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace conformance

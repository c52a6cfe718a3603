// A row's world in the fake platform: the state goes into a fake::World of its own, which
// serves every platform operation while the row runs.
#include "fake_platform/fake_platform.h"
#include "row_world.h"

namespace conformance {

struct RowWorld::State {
  fake::World world;
};

RowWorld::RowWorld(const Row& row) : state_(std::make_unique<State>()) {
  fake::World& world = state_->world;
  world.ansiCodePage = row.codePage;
  world.directories.insert(kFolder);
  for (const auto& [path, bytes] : row.files) {
    const std::string full = std::string(kFolder) + "\\" + path;
    if (full.back() == '\\') {
      world.directories.insert(full.substr(0, full.size() - 1));
    } else {
      world.files[full] = bytes;
    }
  }
  for (const ProfileLine& line : row.lines) {
    const std::string file = std::string(kFolder) + "\\" + line.file;
    world.files.try_emplace(file, "");
    world.SetProfileValue(file, line.section, line.key, line.value);
  }
  for (const auto& [name, value] : row.environment) world.environment[name] = value;
  if (row.tempDirectory) {
    world.tempDirectory = InFolder(*row.tempDirectory);
    if (world.tempDirectory.back() != '\\') world.tempDirectory += '\\';
  }
  if (row.window) {
    fake::Window& window = world.windows[kWindowClass];
    window.answers = row.window->answers;
    window.minimised = row.window->minimised;
  }
  if (row.value) {
    const platform::ValueType type = row.value->type == kRegSz ? platform::ValueType::Text
                                     : row.value->type == kRegExpandSz
                                         ? platform::ValueType::ExpandableText
                                         : platform::ValueType::Other;
    world.currentUser[row.value->key] = {row.value->hasValue, row.value->bytes, type};
  }
}

RowWorld::~RowWorld() = default;

std::optional<std::string> RowWorld::FileBytes(const std::string& path) const {
  const auto found = state_->world.files.find(path);
  if (found == state_->world.files.end()) return std::nullopt;
  return found->second;
}

bool RowWorld::RunsCodePage(unsigned codePage) {
  return codePage == kWindows1252 || codePage == kUtf8;
}

bool RowWorld::IsWine() { return false; }

const char* RowWorld::Side() { return "the fake platform"; }

}  // namespace conformance

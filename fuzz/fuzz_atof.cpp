// vxAtoF against glibc's strtod in the "C" locale, bit for bit, on the decimal form; the
// bounded parse reading exactly the fuzzer's bytes, and vxAtoF the text and its
// terminator in a block of their own size (one byte more is an ASan error).
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "VexilonDll.h"
#include "check.h"
#include "numbers/parse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzzcheck;
  const std::string text = TextOf(data, size);
  const std::uint64_t bounded = numbers::ParseDecimal(reinterpret_cast<const char*>(data), size);
  const std::unique_ptr<char[]> terminated(new char[text.size() + 1]);
  std::memcpy(terminated.get(), text.c_str(), text.size() + 1);
  const double exported = vxAtoF(terminated.get());
  Require(SameBits(bounded, exported), "bounded parse differs from vxAtoF", text);
  if (!StrtodReadsDifferently(text)) {
    Require(SameBits(exported, ReferenceDecimal(text)), "vxAtoF differs from strtod", text);
  }
  return 0;
}

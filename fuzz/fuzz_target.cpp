// libFuzzer's entry: the whole check on arbitrary database bytes, with buffer sizes and an
// optional failing read or write picked by the input (report_properties.h gives the layout).
// Every broken property aborts, so the fuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

#include "report_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = zavtok::CheckReportProperties(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "zavtok_fuzz: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}

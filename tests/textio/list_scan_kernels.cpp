// Tells the scripts that run the suite and the fuzzer once with each window scan kernel forced
// (ZAVTOK_SCAN_KERNEL) which kernels this processor runs:
//
//   zavtok_scan_kernels        each kernel this processor runs, one name a line; each other one on
//                              standard error, with the reason it is passed over; status 0
//   zavtok_scan_kernels NAME   status 0 where this processor runs the kernel NAME; status 77 with
//                              the reason where it does not; status 2 where no kernel is NAME
#include <cstdio>

#include "textio/byte_scan.h"

int main(int argc, char** argv) {
  using zavtok::ScanKernel;
  if (argc > 2) {
    std::fprintf(stderr, "usage: zavtok_scan_kernels [NAME]\n");
    return 2;
  }
  if (argc == 2) {
    const ScanKernel* kernel = zavtok::FindScanKernel(argv[1]);
    if (kernel == nullptr) {
      std::fprintf(stderr, "zavtok_scan_kernels: no kernel is named \"%s\"; the kernels:", argv[1]);
      for (const ScanKernel& each : zavtok::ScanKernels()) std::fprintf(stderr, " %s", each.name);
      std::fprintf(stderr, "\n");
      return 2;
    }
    if (const char* why = kernel->why_not_here()) {
      std::printf("the %s kernel is not run here: %s\n", kernel->name, why);
      return 77;
    }
    return 0;
  }
  for (const ScanKernel& kernel : zavtok::ScanKernels()) {
    if (const char* why = kernel.why_not_here()) {
      std::fprintf(stderr, "the %s kernel is not run here: %s\n", kernel.name, why);
    } else {
      std::printf("%s\n", kernel.name);
    }
  }
  return 0;
}

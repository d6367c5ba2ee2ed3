// A target with a finding on its first input: tests/harness/planted_failures.sh
// has scripts/fuzz.sh build and run it (FROSTEL_PLANTED_FAILURE=1) to show
// that a finding fails scripts/test.sh. It reads nothing of ours.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { std::abort(); }

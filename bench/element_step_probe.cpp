// How fast this core runs the absdiff element step when nothing else limits
// it: 8 independent sums (one register block of the AVX2 kernel at one k),
// each vector step a subtraction, an AND-NOT for |diff| and an FMA with 1.0,
// in a loop that stays in registers and the L1 cache. Three forms of the
// subtraction's second operand, B(k, j) in every lane:
//   registers   already in a register (no data movement at all: the floor),
//   broadcast   a vbroadcastsd from memory first (what the in-place kernel does),
//   memory      the subtraction's own memory operand (B stored 4 times over).
// Then two k at a time with the rows of A built from 4 columns as the kernel
// builds them (128-bit broadcast loads, blends, unpacks), once just before
// the 16 steps that use them and once a pair of k ahead, as the kernel does.
// The clock comes from a chain of dependent integer adds, one per cycle.
//   build/bench/element_step_probe

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

alignas(64) double operands[64];

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds per cycle.
double cycleTime(long rounds) {
  long x = 0;
  const double start = seconds();
  for (long i = 0; i < rounds; ++i) asm volatile(".rept 16\n\tadd $1, %0\n\t.endr" : "+r"(x));
  return (seconds() - start) / (rounds * 16.0);
}

#define PROBE_CLOBBERS                                                                     \
  "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", \
      "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "memory"

// ymm0-7 sums, ymm8 = 1.0, ymm9 = A row, ymm10 scratch, ymm11 = sign bit, ymm12 = B
// (a second A row in the two-k forms), ymm13-15 the rows being built.
void clearRegisters() {
  asm volatile(
      ".irp r,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n\tvxorpd %%ymm\\r, %%ymm\\r, "
      "%%ymm\\r\n\t.endr" ::
          : PROBE_CLOBBERS);
}

double registersOnly(long rounds) {
  const double start = seconds();
  for (long i = 0; i < rounds; ++i)
    asm volatile(
        ".irp r,0,1,2,3,4,5,6,7\n\t"
        "vsubpd %%ymm12, %%ymm9, %%ymm10\n\t"
        "vandnpd %%ymm10, %%ymm11, %%ymm10\n\t"
        "vfmadd231pd %%ymm8, %%ymm10, %%ymm\\r\n\t"
        ".endr" ::"r"(operands)
        : PROBE_CLOBBERS);
  return (seconds() - start) / rounds;
}

double broadcastB(long rounds) {
  const double start = seconds();
  for (long i = 0; i < rounds; ++i)
    asm volatile(
        ".irp r,0,1,2,3,4,5,6,7\n\t"
        "vbroadcastsd 8*\\r(%0), %%ymm10\n\t"
        "vsubpd %%ymm10, %%ymm9, %%ymm10\n\t"
        "vandnpd %%ymm10, %%ymm11, %%ymm10\n\t"
        "vfmadd231pd %%ymm8, %%ymm10, %%ymm\\r\n\t"
        ".endr" ::"r"(operands)
        : PROBE_CLOBBERS);
  return (seconds() - start) / rounds;
}

double memoryOperandB(long rounds) {
  const double start = seconds();
  for (long i = 0; i < rounds; ++i)
    asm volatile(
        ".irp r,0,1,2,3,4,5,6,7\n\t"
        "vsubpd 32*\\r(%0), %%ymm9, %%ymm10\n\t"
        "vandnpd %%ymm10, %%ymm11, %%ymm10\n\t"
        "vfmadd231pd %%ymm8, %%ymm10, %%ymm\\r\n\t"
        ".endr" ::"r"(operands)
        : PROBE_CLOBBERS);
  return (seconds() - start) / rounds;
}

// The 8 steps of one k against the A row in register ROW, B broadcast from memory.
#define STEPS_OF_K(ROW)                       \
  ".irp r,0,1,2,3,4,5,6,7\n\t"                \
  "vbroadcastsd 8*\\r(%1), %%ymm10\n\t"       \
  "vsubpd %%ymm10, " ROW                      \
  ", %%ymm10\n\t"                             \
  "vandnpd %%ymm10, %%ymm11, %%ymm10\n\t"     \
  "vfmadd231pd %%ymm8, %%ymm10, %%ymm\\r\n\t" \
  ".endr\n\t"

// Each turn is two k; the time returned is per k, 8 vector steps.
double rowsJustBefore(long rounds) {
  const double start = seconds();
  for (long i = 0; i < rounds; ++i)
    asm volatile(
        "vbroadcastf128 0(%0), %%ymm13\n\t"
        "vbroadcastf128 16(%0), %%ymm14\n\t"
        "vblendpd $12, %%ymm14, %%ymm13, %%ymm13\n\t"
        "vbroadcastf128 32(%0), %%ymm15\n\t"
        "vbroadcastf128 48(%0), %%ymm14\n\t"
        "vblendpd $12, %%ymm14, %%ymm15, %%ymm15\n\t"
        "vunpcklpd %%ymm15, %%ymm13, %%ymm9\n\t"
        "vunpckhpd %%ymm15, %%ymm13, %%ymm12\n\t" STEPS_OF_K("%%ymm9")
            STEPS_OF_K("%%ymm12")::"r"(operands),
        "r"(operands + 8)
        : PROBE_CLOBBERS);
  return (seconds() - start) / rounds / 2;
}

double rowsAhead(long rounds) {
  const double start = seconds();
  for (long i = 0; i < rounds; ++i)
    asm volatile(
        "vunpcklpd %%ymm15, %%ymm13, %%ymm9\n\t"
        "vunpckhpd %%ymm15, %%ymm13, %%ymm12\n\t"
        "vbroadcastf128 0(%0), %%ymm13\n\t"
        "vbroadcastf128 16(%0), %%ymm14\n\t"
        "vblendpd $12, %%ymm14, %%ymm13, %%ymm13\n\t"
        "vbroadcastf128 32(%0), %%ymm15\n\t"
        "vbroadcastf128 48(%0), %%ymm14\n\t"
        "vblendpd $12, %%ymm14, %%ymm15, %%ymm15\n\t" STEPS_OF_K("%%ymm9")
            STEPS_OF_K("%%ymm12")::"r"(operands),
        "r"(operands + 8)
        : PROBE_CLOBBERS);
  return (seconds() - start) / rounds / 2;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  constexpr long kRounds = 4000000;
  constexpr int kRepeats = 7;
  clearRegisters();
  std::vector<double> cycle, registers, broadcast, memory, justBefore, ahead;
  for (int r = 0; r < kRepeats; ++r) {  // the forms take turns, so noise hits all alike
    cycle.push_back(cycleTime(kRounds));
    registers.push_back(registersOnly(kRounds));
    broadcast.push_back(broadcastB(kRounds));
    memory.push_back(memoryOperandB(kRounds));
    justBefore.push_back(rowsJustBefore(kRounds));
    ahead.push_back(rowsAhead(kRounds));
  }
  const double c = median(cycle);
  std::printf("clock about %.2f GHz (dependent integer adds); medians of %d turns\n", 1e-9 / c,
              kRepeats);
  std::printf("%-24s %24s %22s %26s\n", "form", "cycles / 8 vector steps", "instructions / cycle",
              "G element steps/s at most");
  const struct {
    const char* name;
    double seconds;
    int instructions;
  } rows[] = {{"B in registers", median(registers), 24},
              {"B broadcast", median(broadcast), 32},
              {"B memory operand", median(memory), 24},
              {"rows of A just before", median(justBefore), 36},
              {"rows of A a pair ahead", median(ahead), 36}};
  for (const auto& row : rows) {
    const double cycles = row.seconds / c;
    std::printf("%-24s %24.2f %22.2f %26.2f\n", row.name, cycles, row.instructions / cycles,
                32.0 / row.seconds * 1e-9);
  }
  return 0;
}

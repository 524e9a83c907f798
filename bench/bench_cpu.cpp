// Runs a loop of typical compiled-code instructions in the F2MC-16LX core as
// fast as it can and prints simulated instructions per second, and the ratio
// to a real 16 MHz controller (counted at 8 million instructions per second),
// by the clock and by the processor time the thread got (which a busy machine
// disturbs less).

#include "Bus.h"
#include "BenchProcess.h"
#include "Cpu.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace qx::cpu;

int main()
{
    Bus bus;
    Cpu cpu(bus);
    cpu.regs().ssp = uint16_t(kControllerStackTop);

    const uint32_t entry = 0xFE0002;
    const uint32_t ret = 0xFEFE00;
    const std::vector<uint8_t> code = {
        0x0A, 0x00,             // mov rp,#0
        0xD6, 0x6F, 0x14,       // mov a,#6; mov dpr,a
        0x71, 0x9F, 0x00, 0x06, // movl xwa,[0x0600]
        0x71, 0xA2,             // movl rl1,xwa
        0xA1, 0xC8,             // mov r1,#200
        // loop:
        0x48, 0x10,             // movw wa,[0x0610]
        0x38, 0x01, 0x00,       // addw wa,#1
        0x49, 0x10,             // movw [0x0610],wa
        0x6C, 0x88, 0x12, 0x03, // bbc [0x0612:0],+3
        0x6C, 0x4A, 0x12,       // clrb [0x0612:2]
        0x6C, 0x68, 0x12,       // setb [0x0612:0]
        0x52, 0x14, 0x06,       // mov a,[0x0614]
        0x33, 0x05,             // cmp a,#5
        0xF1, 0x02,             // bnz +2
        0x42, 0x00,             // mov a,#0
        0x30, 0x01,             // add a,#1
        0x53, 0x14, 0x06,       // mov [0x0614],a
        0x73, 0x88,             // movw wa,@rw0 (rw0 = 0: the I/O area)
        0x76, 0x01,             // addw wa,rw1
        0x74, 0xE1, 0xDA,       // dbnz r1,loop
        0x66,                   // retp
    };
    bus.load(entry, code);

    uint64_t instructions = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::threadSeconds();
    double seconds = 0;
    while (seconds < 2.0) {
        for (int i = 0; i < 100; ++i) {
            cpu.enterCall(entry, ret);
            const uint64_t before = cpu.instructionCount();
            if (cpu.runUntil(ret, 1000000) != Cpu::RunResult::Reached) {
                std::printf("core halted: %s\n", cpu.haltMessage().c_str());
                return 1;
            }
            instructions += cpu.instructionCount() - before;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double rate = double(instructions) / seconds;
    const double cpuRate = double(instructions) / (bench::threadSeconds() - cpuStart);
    std::printf("F2MC-16LX core: %llu instructions in %.2f s = %.1f million instructions/s, %.2f x a 16 MHz controller (8 M/s);"
                " by processor time %.1f million/s, %.2f x\n",
                (unsigned long long)instructions, seconds, rate / 1e6, rate / 8e6, cpuRate / 1e6, cpuRate / 8e6);
    return 0;
}

// The harness itself: the hooks count and fail what they should, and a
// sweep finds each kind of fault it is there to find.

#include "FaultSweep.h"
#include "IoFaults.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace FaultSweep;
using FaultInjection::FailureMode;

// Keeps the compiler from leaving out an allocation it can see is unused.
template <class T> T* Used(T* block)
{
    // The empty assembly takes the pointer as input and claims to touch memory, so the compiler
    // must assume the block is used and keep the allocation.
    asm volatile("" : : "g"(block) : "memory");
    return block;
}

std::FILE* OpenNull()
{
    return std::fopen("/dev/null", "r");
}

TEST(FaultHooks, CountAndFailOperatorNewAndTheCLibrarysOwnAllocations)
{
    FaultInjection::Arm();
    delete Used(new int(1));
    // Opening makes one allocation, so with the int above the count is 2.
    std::fclose(OpenNull()); // the stream is the C library's own allocation
    const FaultInjection::AllocationCounts counted = FaultInjection::Disarm();
    EXPECT_EQ(counted.Allocations, 2u);
    EXPECT_EQ(counted.Failures, 0u);

    // The int is allocation 1, the second int is allocation 2 and fails, and the stream is
    // allocation 3, which works again because the mode is Once.
    FaultInjection::Arm(2, FailureMode::Once);
    int* first = Used(new int(1));
    EXPECT_THROW(static_cast<void>(Used(new int(2))), std::bad_alloc);
    std::FILE* third = OpenNull();
    // Disarmed before the checks, so that allocations made by the test framework are neither
    // counted nor failed.
    const FaultInjection::AllocationCounts once = FaultInjection::Disarm();
    ASSERT_NE(third, nullptr);
    delete first;
    std::fclose(third);
    EXPECT_EQ(once.Failures, 1u);

    FaultInjection::Arm(1, FailureMode::FromThenOn);
    std::FILE* none = OpenNull();
    // Saved at once, since the malloc that follows fails too and may set errno itself.
    const int error = errno;
    void* block = Used(std::malloc(8));
    const FaultInjection::AllocationCounts fromThenOn = FaultInjection::Disarm();
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(error, ENOMEM);
    EXPECT_EQ(block, nullptr);
    // The stream and the malloc each fail, as this mode does not recover after the first failure.
    EXPECT_EQ(fromThenOn.Failures, 2u);
}

TEST(FaultHooks, FollowWhatARunLeavesAllocated)
{
    FaultInjection::Arm();
    void* kept = Used(std::malloc(16));
    // Growing a block replaces its entry in the record rather than adding one. Together with the
    // 16-byte block that leaves 2, the array having been deleted.
    void* moved = Used(std::realloc(Used(std::malloc(8)), 4096));
    delete[] Used(new char[3]);
    FaultInjection::Disarm();
    EXPECT_EQ(FaultInjection::LiveBlocks(), 2u);
    // Blocks freed after Disarm still leave the record, which is what lets a sweep release results
    // in Inspect before it counts.
    std::free(kept);
    std::free(moved);
    EXPECT_EQ(FaultInjection::LiveBlocks(), 0u);
}

TEST(FaultHooks, CutWritesAtTheSizeLimitAndFailClosesOfWrittenFiles)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.Path("out").string();
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    {
        FaultInjection::FileSizeLimit limit(5);
        // Ten bytes fit the stream's buffer, so this call succeeds in full and the limit is met
        // only when the flush writes them out.
        EXPECT_EQ(std::fwrite("0123456789", 1, 10, file), 10u); // buffered
        EXPECT_NE(std::fflush(file), 0);
    }
    std::fclose(file);
    EXPECT_EQ(TestSupport::ReadFileBytes(path), "01234");

    FaultInjection::FailClosingWrittenFiles(true);
    std::FILE* written = std::fopen(path.c_str(), "w");
    std::FILE* read = std::fopen(path.c_str(), "r");
    ASSERT_NE(written, nullptr);
    ASSERT_NE(read, nullptr);
    // A stream opened for reading closes normally even with the fault on, so the count of failed
    // closes below is 1 and not 2.
    EXPECT_EQ(std::fclose(read), 0);
    EXPECT_EQ(std::fclose(written), EOF);
    EXPECT_EQ(FaultInjection::FailedCloses(), 1u);
    // Turned off so that the fault does not reach files closed by later tests.
    FaultInjection::FailClosingWrittenFiles(false);
}

// An entry made of a run and the check of its results.
class FakeEntry final : public Entry {
public:
    FakeEntry(
        std::function<void(RunEnd&)> run, std::function<std::string()> inspect = [] { return ""; })
        : m_run(std::move(run)), m_inspect(std::move(inspect))
    {
    }
    // Capture marks success before it calls the function, so a function that simply returns has
    // succeeded, and one that lets std::bad_alloc out has run out of memory.
    void Run(RunEnd& end) noexcept override { Capture(end, m_run); }
    std::string Inspect(const RunEnd&, bool) override { return m_inspect(); }

private:
    std::function<void(RunEnd&)> m_run;
    std::function<std::string()> m_inspect;
};

struct FaultCase {
    const char* Fault;
    std::function<void(RunEnd&)> Run;
    const char* Expected; // in the first problem
};

// Three allocations, the second of them made by the C library.
void Allocate3()
{
    std::unique_ptr<int> first(Used(new int(1)));
    std::unique_ptr<std::FILE, decltype(&std::fclose)> second(OpenNull(), &std::fclose);
    // fopen reports a failed allocation with null. Throwing here makes all three allocations fail
    // in the same way, and the smart pointer does not call fclose on null.
    if (!second) {
        throw std::bad_alloc();
    }
    std::unique_ptr<int> third(Used(new int(3)));
}

// What the entry that leaks keeps, reachable, so that the sanitizer's own
// leak check at exit does not count it.
std::vector<int*> g_keptByTheLeakingEntry;

TEST(FaultSweepFinds, EveryKindOfFault)
{
    const FaultCase cases[] = {
        {"out of memory reported as another failure",
         [](RunEnd&) {
             try {
                 Allocate3();
             } catch (const std::bad_alloc&) {
                 // Capture sees a runtime_error and records its message as another kind of
                 // failure. The Once runs come first, and in them memory works again after the
                 // failed allocation, so the message can be built.
                 throw std::runtime_error("cannot open the output");
             }
         },
         "reported \"cannot open the output\" instead of out of memory"},
        {"a block left on the failure path",
         [](RunEnd&) {
             int* owned = Used(new int(0));
             // When Allocate3 throws, the two lines after it are skipped and the int stays
             // allocated. The warm-up run has already grown the vector, so the reference makes 4
             // allocations; N = 1 fails the int itself and leaves nothing, and N = 2 is the first
             // to leave a block.
             g_keptByTheLeakingEntry.push_back(owned);
             Allocate3();
             g_keptByTheLeakingEntry.pop_back();
             delete owned;
         },
         "blocks allocated"},
        {"the locale left at \"C\" after a success",
         [](RunEnd&) {
             Allocate3();
             // This goes wrong without any failed allocation, so the reference run already reports
             // it and the sweep makes no armed runs.
             std::setlocale(LC_NUMERIC, "C");
         },
         "succeeded with LC_NUMERIC left at \"C\""},
        {"a failure reported as success",
         [](RunEnd& end) {
             try {
                 Allocate3();
             } catch (const std::bad_alloc&) {
                 // Catching the exception keeps it from Capture, and Fail replaces the success
                 // that was marked at the start.
                 end.Fail("not written");
             }
         },
         "reported \"not written\""},
    };
    for (const FaultCase& fault : cases) {
        FakeEntry entry(fault.Run);
        SweepOptions options;
        options.HostNumericLocale = HostNumericLocale();
        const SweepResult result = SweepAllocations(entry, options);
        ASSERT_FALSE(result.Problems.empty()) << fault.Fault;
        // Only the first problem is checked, as later runs of the same entry may go wrong in other
        // ways.
        EXPECT_NE(result.Problems.front().find(fault.Expected), std::string::npos)
            << fault.Fault << ": " << result.Problems.front();
    }
    // Frees the ints that failed runs left in the vector, once the sweeps no longer need them.
    for (int* kept : g_keptByTheLeakingEntry) {
        delete kept;
    }
    g_keptByTheLeakingEntry.clear();
}

TEST(FaultSweepFinds, OutputThatDiffersAfterAFailure)
{
    int normal = 0;
    int got = 0;
    bool first = true;
    FakeEntry entry(
        [&](RunEnd&) {
            // Falls back to another result when memory is short.
            std::unique_ptr<int> block(Used(new (std::nothrow) int(7)));
            got = block ? *block : 0;
        },
        [&]() -> std::string {
            // The first call comes from the warm-up run, where nothing fails, so normal becomes 7.
            if (first) {
                first = false;
                normal = got;
            }
            return got == normal ? "" : "another result";
        });
    const SweepResult result = SweepAllocations(entry, SweepOptions{});
    // One allocation in two modes makes two runs, and both return 0 instead of 7.
    EXPECT_EQ(result.Runs, 2u);
    ASSERT_EQ(result.ProblemCount, 2u);
    EXPECT_NE(result.Problems.front().find("succeeded, but another result"), std::string::npos);
}

TEST(FaultSweepFinds, NothingInACleanEntry)
{
    FakeEntry entry([](RunEnd&) { Allocate3(); });
    const SweepResult result = SweepAllocations(entry, SweepOptions{});
    // Three allocations in each of two modes.
    EXPECT_EQ(result.Runs, 6u);
    EXPECT_EQ(result.ProblemCount, 0u) << (result.Problems.empty() ? "" : result.Problems.front());
}

TEST(FaultSweep, ScheduleTakesEveryNOrAStrideEndingAtTheLast)
{
    EXPECT_EQ(Schedule(3, 0), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(Schedule(3, 5), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(Schedule(10, 4), (std::vector<std::uint64_t>{1, 4, 7, 10}));
    // The stride is (11 + 3) / 4 = 3, which reaches 10; the last point, 11, is then added as a
    // fifth.
    EXPECT_EQ(Schedule(11, 4), (std::vector<std::uint64_t>{1, 4, 7, 10, 11}));
    EXPECT_TRUE(Schedule(0, 0).empty());
}

} // namespace

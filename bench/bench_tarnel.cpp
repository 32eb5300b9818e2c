// Figures of the box store on this machine: puts of new keys and their rewrite pass,
// one key rewritten many times, opening and compacting a large box, and the memory an
// open box holds. All data is generated here; nothing is read from the repository.
#include "adapters/built_in_adapters.h"
#include "binary/binary_writer_impl.h"
#include "box/keystore.h"
#include "tarnel/tarnel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <time.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tarnel::Key;
using tarnel::Value;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall time and this process's CPU time (user and kernel) since creation. Other
// builds share the two cores, so the CPU figure is the steadier one.
struct Stopwatch {
    Clock::time_point wallStart = Clock::now();
    double cpuStart = processCpuSeconds();

    double wall() const { return secondsSince(wallStart); }
    double cpu() const { return processCpuSeconds() - cpuStart; }
};

// The native file system, timing the flushes to the device.
class FlushTimingFileSystem : public tarnel::FileSystem {
public:
    double flushSeconds = 0;
    int flushes = 0;

    std::unique_ptr<tarnel::File> open(const std::string& path, tarnel::OpenMode mode) override
    {
        return std::make_unique<TimedFile>(*this, inner_->open(path, mode));
    }
    std::unique_ptr<tarnel::File> openLocked(const std::string& path) override { return inner_->openLocked(path); }
    bool exists(const std::string& path) override { return inner_->exists(path); }
    void createDirectories(const std::string& path) override { inner_->createDirectories(path); }
    void rename(const std::string& from, const std::string& to) override { inner_->rename(from, to); }
    void remove(const std::string& path) override { inner_->remove(path); }
    void syncDirectory(const std::string& path) override
    {
        timed([&] { inner_->syncDirectory(path); });
    }

    template <typename F> void timed(F&& flush)
    {
        const auto start = Clock::now();
        flush();
        flushSeconds += secondsSince(start);
        ++flushes;
    }

private:
    class TimedFile : public tarnel::File {
    public:
        TimedFile(FlushTimingFileSystem& owner, std::unique_ptr<tarnel::File> inner)
            : owner_(owner), inner_(std::move(inner))
        {
        }
        std::uint64_t size() override { return inner_->size(); }
        std::size_t readAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) override
        {
            return inner_->readAt(offset, into, count);
        }
        void writeAt(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count) override
        {
            inner_->writeAt(offset, bytes, count);
        }
        void truncate(std::uint64_t length) override { inner_->truncate(length); }
        void sync() override
        {
            owner_.timed([&] { inner_->sync(); });
        }

    private:
        FlushTimingFileSystem& owner_;
        std::unique_ptr<tarnel::File> inner_;
    };

    std::shared_ptr<tarnel::FileSystem> inner_ = tarnel::makeNativeFileSystem();
};

// Track keys of 25 to 60 bytes, such as "fs:2:Some Song Title 0001234.mp3".
std::vector<std::string> makeTrackKeys(std::size_t count, std::mt19937_64& random)
{
    static const std::vector<std::string> words{"Some",  "Song",   "Title", "Blue",  "Night", "Etude", "Live",
                                                "Remix", "Sonata", "Waltz", "River", "Intro", "Dance", "Theme"};
    std::vector<std::string> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t targetLength = 25 + random() % 36;
        std::string key = "fs:" + std::to_string(1 + random() % 3) + ":";
        while (key.size() + 12 < targetLength)
            key += words[random() % words.size()] + " ";
        char number[16];
        std::snprintf(number, sizeof number, "%07zu", i);
        key += std::string(number) + ".mp3";
        keys.push_back(key);
    }
    return keys;
}

Value loopValue(std::mt19937_64& random)
{
    const double a = static_cast<double>(random() % 3000) / 10.0;
    return tarnel::ValueMap{{"a", a}, {"b", a + 12.5}, {"enabled", random() % 2 == 0}};
}

std::string freshFolder(const std::string& name)
{
    const auto folder = std::filesystem::temp_directory_path() / ("bench_tarnel_" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What no store here can go below: one small write() and the first touch of a page of
// fresh memory, both costly in this virtual machine.
void printFloors()
{
    const std::string file = freshFolder("floor") + "/append";
    const int descriptor = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    const std::uint8_t bytes[60] = {};
    constexpr int kWrites = 20000;
    const Stopwatch writes;
    for (int i = 0; i < kWrites; ++i)
        (void)!::pwrite(descriptor, bytes, sizeof bytes, static_cast<off_t>(i) * 60);
    const double writeWall = writes.wall();
    const double writeCpu = writes.cpu();
    ::close(descriptor);

    constexpr std::size_t kPages = 4096;
    auto* memory = static_cast<volatile char*>(
        ::mmap(nullptr, kPages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const Stopwatch touches;
    for (std::size_t page = 0; page < kPages; ++page)
        memory[page * 4096] = 1;
    const double touchCpu = touches.cpu();
    ::munmap(const_cast<char*>(memory), kPages * 4096);
    std::printf("floor: one 60-byte pwrite %.2f us (%.2f us on CPU); first touch of a 4 KB page %.2f us on CPU\n",
                writeWall / kWrites * 1e6, writeCpu / kWrites * 1e6, touchCpu / kPages * 1e6);
}

void putsOfNewKeys(const std::vector<std::string>& keys, std::mt19937_64& random)
{
    auto fileSystem = std::make_shared<FlushTimingFileSystem>();
    tarnel::TarnelImpl tarnel(fileSystem);
    tarnel.init(freshFolder("puts"));
    tarnel::BoxImpl& box = tarnel.openBox("tracks");
    std::vector<Value> values;
    for (std::size_t i = 0; i < keys.size(); ++i)
        values.push_back(loopValue(random));

    const Stopwatch first;
    for (std::size_t i = 0; i < keys.size(); ++i)
        box.put(keys[i], values[i]);
    const double firstWall = first.wall();
    const double firstCpu = first.cpu();
    std::printf("puts of new keys:        %8.0f puts/s  (%.0f puts/s on CPU; %zu keys)\n", keys.size() / firstWall,
                keys.size() / firstCpu, keys.size());

    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    const Stopwatch rewrite;
    for (std::size_t i : order)
        box.put(keys[i], values[(i + 1) % values.size()]);
    const double rewriteWall = rewrite.wall();
    const double rewriteCpu = rewrite.cpu();
    std::printf("rewrite pass:            %8.0f puts/s  (%.0f puts/s on CPU; %d compactions, %.1f ms device flushes)\n",
                keys.size() / rewriteWall, keys.size() / rewriteCpu, fileSystem->flushes / 2,
                fileSystem->flushSeconds * 1e3);
}

void oneKeyRewritten(int puts)
{
    auto fileSystem = std::make_shared<FlushTimingFileSystem>();
    tarnel::TarnelImpl tarnel(fileSystem);
    tarnel.init(freshFolder("slider"));
    tarnel::BoxImpl& box = tarnel.openBox("settings");
    const Stopwatch stopwatch;
    for (int i = 0; i < puts; ++i)
        box.put("volume", static_cast<double>(i % 100) / 100.0);
    const double wall = stopwatch.wall();
    const double cpu = stopwatch.cpu();
    std::printf("one key rewritten:       %8.0f puts/s  (%d puts, %d compactions, %.0f ms)\n", puts / wall, puts,
                fileSystem->flushes / 2, wall * 1e3);
    std::printf("  without device flushes:%8.0f puts/s  (%.0f puts/s on CPU; %d flushes took %.0f ms, %.2f ms each)\n",
                puts / (wall - fileSystem->flushSeconds), puts / cpu, fileSystem->flushes,
                fileSystem->flushSeconds * 1e3, fileSystem->flushSeconds * 1e3 / std::max(1, fileSystem->flushes));
}

// 100,000 frames, 50,000 live keys, each key written twice, in random order.
std::string buildLargeBox(const std::vector<std::string>& keys, std::mt19937_64& random)
{
    const std::string folder = freshFolder("large");
    tarnel::TypeRegistryImpl registry;
    tarnel::registerBuiltInAdapters(registry);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        order.push_back(i);
        order.push_back(i);
    }
    std::shuffle(order.begin(), order.end(), random);
    tarnel::BinaryWriterImpl writer(registry);
    for (std::size_t i : order) {
        tarnel::Frame frame = tarnel::Frame::put(keys[i], loopValue(random));
        writer.writeFrame(frame);
    }
    std::ofstream out(folder + "/tracks.tarnel", std::ios::binary);
    out.write(reinterpret_cast<const char*>(writer.toBytes().data()),
              static_cast<std::streamsize>(writer.toBytes().size()));
    std::printf("large box:               %zu frames, %zu live keys, %.1f MB\n", order.size(), keys.size(),
                static_cast<double>(writer.toBytes().size()) / 1e6);
    return folder;
}

void openAndCompact(const std::string& folder)
{
    const std::string pristine = folder + "/tracks.pristine";
    std::filesystem::copy_file(folder + "/tracks.tarnel", pristine);
    std::vector<double> opens;
    std::vector<double> openCpus;
    for (int run = 0; run < 7; ++run) {
        tarnel::TarnelImpl tarnel;
        tarnel.init(folder);
        const Stopwatch stopwatch;
        tarnel::BoxImpl& box = tarnel.openBox("tracks");
        opens.push_back(stopwatch.wall());
        openCpus.push_back(stopwatch.cpu());
        if (box.length() == 0)
            std::printf("unexpected: empty box\n");
    }
    std::sort(opens.begin(), opens.end());
    std::sort(openCpus.begin(), openCpus.end());
    std::printf("open until readable:     %8.1f ms median of repeated opens (%.1f ms on CPU; best %.1f ms, worst %.1f ms)\n",
                opens[3] * 1e3, openCpus[3] * 1e3, opens[0] * 1e3, opens.back() * 1e3);

    std::vector<double> compactions;
    std::vector<double> flushes;
    for (int run = 0; run < 5; ++run) {
        std::filesystem::copy_file(pristine, folder + "/tracks.tarnel",
                                   std::filesystem::copy_options::overwrite_existing);
        auto fileSystem = std::make_shared<FlushTimingFileSystem>();
        tarnel::TarnelImpl tarnel(fileSystem);
        tarnel.init(folder);
        tarnel::BoxImpl& box = tarnel.openBox("tracks");
        const Stopwatch stopwatch;
        box.compact();
        compactions.push_back(stopwatch.wall() - fileSystem->flushSeconds);
        flushes.push_back(fileSystem->flushSeconds);
    }
    std::sort(compactions.begin(), compactions.end());
    std::sort(flushes.begin(), flushes.end());
    std::printf("compaction:              %8.1f ms median without device flush (flush %.1f ms median)\n",
                compactions[2] * 1e3, flushes[2] * 1e3);
    std::filesystem::remove(pristine);
}

// The first open of the large box in a fresh process (this program started again),
// as at the start of the player: its time and the resident memory it adds. Nothing
// allocated before blurs the figures, and every page the open touches is new.
void printFreshOpen(const std::string& folder)
{
    tarnel::TarnelImpl tarnel;
    tarnel.init(folder);
    const long before = residentKilobytes();
    const Stopwatch stopwatch;
    tarnel::BoxImpl& box = tarnel.openBox("tracks");
    const double wall = stopwatch.wall();
    const double cpu = stopwatch.cpu();
    const long after = residentKilobytes();
    std::printf("%ld %f %f %zu\n", after - before, wall, cpu, box.length());
}

void reportFreshOpen(const std::string& folder)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' --fresh-open '" + folder + "'";
    FILE* child = ::popen(command.c_str(), "r");
    long kilobytes = -1;
    double wall = 0;
    double cpu = 0;
    std::size_t keys = 0;
    if (child == nullptr || std::fscanf(child, "%ld %lf %lf %zu", &kilobytes, &wall, &cpu, &keys) != 4)
        kilobytes = -1;
    if (child != nullptr)
        ::pclose(child);
    std::printf("first open, new process: %8.1f ms (%.1f ms on CPU; %zu keys)\n", wall * 1e3, cpu * 1e3, keys);
    std::printf("resident memory growth:  %8.1f MB from opening the large box\n", static_cast<double>(kilobytes) / 1024);
}

}  // namespace

// With no argument every workload runs; "puts", "slider" or "large" runs one of them.
int main(int argc, char** argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "--fresh-open" && argc > 2) {
        printFreshOpen(argv[2]);
        return 0;
    }
    std::mt19937_64 random(20240611);
    const std::vector<std::string> keys = makeTrackKeys(50000, random);
    if (only.empty() || only == "puts") {
        printFloors();
        putsOfNewKeys(keys, random);
    }
    if (only.empty() || only == "slider")
        oneKeyRewritten(100000);
    if (only.empty() || only == "large") {
        const std::string folder = buildLargeBox(keys, random);
        openAndCompact(folder);
        reportFreshOpen(folder);
    }
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("bench_tarnel_" + std::to_string(::getpid())));
    return 0;
}

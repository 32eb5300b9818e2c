// Figures of the box store beside LevelDB and SQLite, in one process on the same keys
// and values: puts of new keys and a rewrite pass, one key rewritten many times, an
// open until every value has been read, the memory that holds, and a compaction. Every
// figure alternates the stores round by round and prints medians, and each store's
// speed relative to LevelDB's (above 1.0: faster than LevelDB). All data is generated
// here; nothing is read from the repository.
#include "binary/binary_writer_impl.h"
#include "flush_timing_file_system.h"
#include "measured_store.h"
#include "registry/type_registry_impl.h"
#include "tarnel/tarnel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace orvanta::bench {
namespace {

using Clock = std::chrono::steady_clock;
using tarnel::Value;

constexpr std::size_t kKeys = 50000;
constexpr int kRounds = 5;

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall time and this process's CPU time (user and kernel) since creation.
struct Stopwatch {
    Clock::time_point wallStart = Clock::now();
    double cpuStart = processCpuSeconds();

    double wall() const { return std::chrono::duration<double>(Clock::now() - wallStart).count(); }
    double cpu() const { return processCpuSeconds() - cpuStart; }
};

double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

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

BenchData makeData(std::mt19937_64& random)
{
    BenchData data;
    data.keys = makeTrackKeys(kKeys, random);
    tarnel::TypeRegistryImpl registry;
    tarnel::BinaryWriterImpl writer(registry);
    for (std::size_t i = 0; i < kKeys; ++i) {
        data.values.push_back(loopValue(random));
        writer.clear();
        writer.write(data.values.back());
        data.encodedValues.emplace_back(writer.toBytes().begin(), writer.toBytes().end());
    }
    return data;
}

std::string benchFolder() { return (std::filesystem::temp_directory_path() / ("bench_tarnel_" + std::to_string(::getpid()))).string(); }

std::string freshFolder(const std::string& name)
{
    const auto folder = std::filesystem::path(benchFolder()) / name;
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

// The box store as the storage service uses it: one box, a value handed over per put.
class BoxStore : public MeasuredStore {
public:
    BoxStore(const std::string& folder, const BenchData& data, std::shared_ptr<tarnel::FileSystem> fileSystem)
        : tarnel_(std::move(fileSystem)), data_(data)
    {
        tarnel_.init(folder);
    }

    void put(const std::string& key, std::size_t value) override { box().put(key, data_.values[value]); }

    std::size_t openAndReadAll() override
    {
        std::size_t entries = 0;
        std::size_t kinds = 0;
        box().forEach([&](const tarnel::Key&, const Value& value) {
            kinds += static_cast<std::size_t>(value.kind());
            ++entries;
        });
        return kinds > 0 ? entries : 0;
    }

private:
    tarnel::BoxImpl& box() { return tarnel_.openBox("tracks"); }

    tarnel::TarnelImpl tarnel_;
    const BenchData& data_;
};

// The stores of the comparison, each made anew on a folder.
struct Contender {
    std::string name;
    std::function<std::unique_ptr<MeasuredStore>(const std::string& folder)> make;
    std::shared_ptr<FlushTimingFileSystem> flushes;  // the box store's only
};

std::vector<Contender> contenders(const BenchData& data)
{
    std::vector<Contender> all;
    const auto box = [&data](const std::string& name, bool withFlushes) {
        auto fileSystem = std::make_shared<FlushTimingFileSystem>(withFlushes);
        return Contender{name,
                         [&data, fileSystem](const std::string& folder) {
                             return std::make_unique<BoxStore>(folder, data, fileSystem);
                         },
                         fileSystem};
    };
    all.push_back(box("box", true));
    if (levelDbAvailable())
        all.push_back({"LevelDB", [&data](const std::string& folder) { return makeLevelDbStore(folder, data); }, {}});
    all.push_back({"SQLite", [&data](const std::string& folder) { return makeSqliteStore(folder, data); }, {}});
    all.push_back(box("box without device flushes", false));
    return all;
}

// Per contender, the figures of every round.
using Figures = std::map<std::string, std::vector<double>>;

// One line per figure: each store's median, then its speed relative to LevelDB's.
void printComparison(const char* figure, const Figures& perSecond, const char* unit)
{
    std::printf("%s\n", figure);
    const auto levelDb = perSecond.find("LevelDB");
    for (const auto& [name, rounds] : perSecond) {
        std::printf("  %-28s %10.0f %s", name.c_str(), median(rounds), unit);
        if (levelDb != perSecond.end())
            std::printf("   ratio to LevelDB %.2f", median(rounds) / median(levelDb->second));
        std::printf("\n");
    }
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
    ::close(descriptor);

    constexpr std::size_t kPages = 4096;
    auto* memory = static_cast<volatile char*>(
        ::mmap(nullptr, kPages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const Stopwatch touches;
    for (std::size_t page = 0; page < kPages; ++page)
        memory[page * 4096] = 1;
    const double touchCpu = touches.cpu();
    ::munmap(const_cast<char*>(memory), kPages * 4096);
    std::printf("floor: one 60-byte pwrite %.2f us; first touch of a 4 KB page %.2f us on CPU\n",
                writeWall / kWrites * 1e6, touchCpu / kPages * 1e6);
}

// Puts of new keys, then every key again in shuffled order; each round gives every
// store the same order, and the stores take turns in a rotating order.
void comparePuts(const BenchData& data, std::mt19937_64& random)
{
    std::vector<Contender> stores = contenders(data);
    Figures newKeys;
    Figures rewrites;
    std::map<std::string, std::pair<int, double>> flushes;  // compactions' flushes per round
    std::vector<std::size_t> order(kKeys);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (int round = 0; round < kRounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t turn = 0; turn < stores.size(); ++turn) {
            Contender& contender = stores[(turn + static_cast<std::size_t>(round)) % stores.size()];
            auto store = contender.make(freshFolder("puts"));
            const Stopwatch fresh;
            for (std::size_t i = 0; i < kKeys; ++i)
                store->put(data.keys[i], i);
            newKeys[contender.name].push_back(kKeys / fresh.wall());
            const int flushCount = contender.flushes ? contender.flushes->flushCount : 0;
            const double flushSeconds = contender.flushes ? contender.flushes->flushSeconds : 0;
            const Stopwatch rewrite;
            for (std::size_t i : order)
                store->put(data.keys[i], (i + 1) % kKeys);
            rewrites[contender.name].push_back(kKeys / rewrite.wall());
            if (contender.flushes) {
                flushes[contender.name] = {contender.flushes->flushCount - flushCount,
                                           contender.flushes->flushSeconds - flushSeconds};
            }
        }
    }
    printComparison("puts of new keys (50,000 keys of 25-60 bytes, ~50-byte values)", newKeys, "puts/s");
    printComparison("rewrite pass (every key again, shuffled)", rewrites, "puts/s");
    for (const auto& [name, flush] : flushes)
        std::printf("  %s: %d device flushes in the last rewrite pass, %.1f ms\n", name.c_str(), flush.first,
                    flush.second * 1e3);
    std::printf("rewrite pass without device flushes: %.0f puts/s\n", median(rewrites["box without device flushes"]));
}

// The volume slider: one key rewritten many times. The box compacts that box every 61
// puts, each time with a file and a folder flush: printed, not compared.
void compareOneKey(const BenchData& data, int puts)
{
    std::vector<Contender> stores = contenders(data);
    Figures figures;
    for (Contender& contender : stores) {
        auto store = contender.make(freshFolder("slider"));
        const Stopwatch stopwatch;
        for (int i = 0; i < puts; ++i)
            store->put("volume", static_cast<std::size_t>(i) % kKeys);
        figures[contender.name].push_back(puts / stopwatch.wall());
    }
    printComparison("one key rewritten 100,000 times", figures, "puts/s");
}

// 100,000 writes, every key twice in random order, as each store leaves them: the box
// file written frame by frame, the peers through their puts and a close.
void writeHistory(const BenchData& data, std::vector<Contender>& stores, std::mt19937_64& random,
                  std::map<std::string, std::string>& folders)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < kKeys; ++i) {
        order.push_back(i);
        order.push_back(i);
    }
    std::shuffle(order.begin(), order.end(), random);
    for (Contender& contender : stores) {
        const std::string folder = freshFolder("history " + contender.name);
        folders[contender.name] = folder;
        if (!contender.flushes) {
            auto store = contender.make(folder);
            for (std::size_t n = 0; n < order.size(); ++n)
                store->put(data.keys[order[n]], n % kKeys);
            continue;
        }
        tarnel::TypeRegistryImpl registry;
        tarnel::BinaryWriterImpl writer(registry);
        for (std::size_t n = 0; n < order.size(); ++n) {
            tarnel::Frame frame = tarnel::Frame::put(data.keys[order[n]], data.values[n % kKeys]);
            writer.writeFrame(frame);
        }
        std::ofstream(folder + "/tracks.tarnel", std::ios::binary)
            .write(reinterpret_cast<const char*>(writer.toBytes().data()),
                   static_cast<std::streamsize>(writer.toBytes().size()));
    }
}

// Opening each store on its history and reading every value once, in turns.
void compareOpens(const std::map<std::string, std::string>& folders, std::vector<Contender>& stores)
{
    Figures opens;
    for (int round = 0; round < 7; ++round) {
        for (Contender& contender : stores) {
            auto store = contender.make(folders.at(contender.name));
            const Stopwatch stopwatch;
            const std::size_t entries = store->openAndReadAll();
            opens[contender.name].push_back(1.0 / stopwatch.wall());
            if (entries != kKeys)
                std::printf("unexpected: %s read %zu entries\n", contender.name.c_str(), entries);
        }
    }
    std::printf("open until every value has been read (100,000 writes of 50,000 keys)\n");
    const auto levelDb = opens.find("LevelDB");
    for (const auto& [name, perSecond] : opens) {
        std::printf("  %-28s %10.1f ms", name.c_str(), 1e3 / median(perSecond));
        if (levelDb != opens.end())
            std::printf("   ratio to LevelDB %.2f", median(perSecond) / median(levelDb->second));
        std::printf("\n");
    }
}

void printCompaction(const std::string& folder)
{
    const std::string pristine = folder + "/tracks.pristine";
    std::filesystem::copy_file(folder + "/tracks.tarnel", pristine, std::filesystem::copy_options::overwrite_existing);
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
    std::filesystem::copy_file(pristine, folder + "/tracks.tarnel", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(pristine);
    std::printf("compaction of the box's history: %.1f ms median without device flushes (flushes %.1f ms)\n",
                median(compactions) * 1e3, median(flushes) * 1e3);
}

// The first open in a fresh process (this program started again), as at the start of
// the player: its time and the resident memory it adds. Nothing allocated before blurs
// the figures, and every page the open touches is new.
void printFreshOpen(const std::string& name, const std::string& folder)
{
    BenchData none;
    std::unique_ptr<MeasuredStore> store;
    if (name == "LevelDB")
        store = makeLevelDbStore(folder, none);
    else if (name == "SQLite")
        store = makeSqliteStore(folder, none);
    else
        store = std::make_unique<BoxStore>(folder, none, tarnel::makeNativeFileSystem());
    const long before = residentKilobytes();
    const Stopwatch stopwatch;
    const std::size_t entries = store->openAndReadAll();
    const double wall = stopwatch.wall();
    const long after = residentKilobytes();
    std::printf("%ld %f %zu\n", after - before, wall, entries);
}

void compareFreshOpens(const std::map<std::string, std::string>& folders, const std::vector<Contender>& stores)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("first open and read of every value in a new process; resident memory it adds\n");
    for (const Contender& contender : stores) {
        if (contender.name == "box without device flushes")
            continue;
        const std::string command =
            "'" + self + "' --fresh-open '" + contender.name + "' '" + folders.at(contender.name) + "'";
        FILE* child = ::popen(command.c_str(), "r");
        long kilobytes = -1;
        double wall = 0;
        std::size_t entries = 0;
        if (child == nullptr || std::fscanf(child, "%ld %lf %zu", &kilobytes, &wall, &entries) != 3)
            kilobytes = -1;
        if (child != nullptr)
            ::pclose(child);
        std::printf("  %-28s %10.1f ms  %6.1f MB  (%zu entries)\n", contender.name.c_str(), wall * 1e3,
                    static_cast<double>(kilobytes) / 1024, entries);
    }
}

}  // namespace
}  // namespace orvanta::bench

// With no argument every workload runs; "puts", "slider" or "open" runs one of them.
int main(int argc, char** argv)
{
    using namespace orvanta::bench;
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "--fresh-open" && argc > 3) {
        printFreshOpen(argv[2], argv[3]);
        return 0;
    }
    std::mt19937_64 random(20240611);
    const BenchData data = makeData(random);
    if (!levelDbAvailable())
        std::printf("(built without LevelDB: `scripts/setup.sh bench` installs it)\n");
    if (only.empty() || only == "puts") {
        printFloors();
        comparePuts(data, random);
    }
    if (only.empty() || only == "slider")
        compareOneKey(data, 100000);
    if (only.empty() || only == "open") {
        std::vector<Contender> stores = contenders(data);
        stores.pop_back();  // the box without flushes opens like the box
        std::map<std::string, std::string> folders;
        writeHistory(data, stores, random, folders);
        compareOpens(folders, stores);
        compareFreshOpens(folders, stores);
        printCompaction(folders.at("box"));
    }
    std::filesystem::remove_all(benchFolder());
    return 0;
}

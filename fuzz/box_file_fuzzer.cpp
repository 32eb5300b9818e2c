// A whole box file image, as a damaged disk or another program may leave it: parsed
// into a keystore, and opened, repaired and written to by the engine.
#include "binary/binary_reader_impl.h"
#include "box/keystore.h"
#include "box_fuzz_support.h"
#include "fuzz_check.h"
#include "io/frame_helper.h"
#include "tarnel/box.h"
#include "tarnel/decode_errors.h"
#include "tarnel/tarnel.h"
#include "tarnel/tarnel_error.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarnel::fuzz {
namespace {

namespace fs = std::filesystem;
using Bytes = std::span<const std::uint8_t>;

// Where the parse of an image ended: the offset of the first unusable frame (-1 when
// every byte was used), or none when a usable frame could not be decoded.
using ParseEnd = std::optional<std::int64_t>;

// The parse's end; `error` receives the decoding error's text when there is none.
template <typename Parse> ParseEnd endOf(Parse parse, std::string& error)
{
    try {
        return parse();
    } catch (const TarnelError& e) {
        error = e.what();
    } catch (const RangeError& e) {
        error = e.what();
    } catch (const FormatError& e) {
        error = e.what();
    }
    return std::nullopt;
}

// The plain model of a parse: every frame read on its own and inserted in file order,
// so the first undecodable frame in file order gives the error.
ParseEnd replayFrames(Bytes bytes, Keystore& keystore, std::string& error)
{
    return endOf([&]() -> std::int64_t {
        BinaryReaderImpl reader(bytes, builtInRegistry());
        while (reader.position() < bytes.size()) {
            auto frame = reader.readFrame(static_cast<std::int64_t>(reader.position()));
            if (!frame)
                return static_cast<std::int64_t>(reader.position());
            keystore.insert(std::move(*frame), false);
        }
        return -1;
    }, error);
}

void checkSameContents(Keystore& parsed, Keystore& replayed)
{
    FUZZ_CHECK(parsed.deletedEntries() == replayed.deletedEntries());
    const std::vector<Frame*> a = parsed.frames();
    const std::vector<Frame*> b = replayed.frames();
    FUZZ_CHECK(a.size() == b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        FUZZ_CHECK(a[i]->key == b[i]->key);
        FUZZ_CHECK(a[i]->offset == b[i]->offset && a[i]->length == b[i]->length);
        // The parse keeps values as their bytes; decoded, they are the values read one by one.
        FUZZ_CHECK(!a[i]->deleted && encoded(parsed.valueOf(*a[i])) == encoded(b[i]->value));
        FUZZ_CHECK(i == 0 || compareKeys(a[i - 1]->key, a[i]->key) < 0);
    }
}

// Whether a usable frame starts anywhere behind the first unusable one: then the cut
// is damage inside the file, and the cut-off part must be kept beside the box.
bool usableFrameBehind(Bytes bytes, std::size_t end)
{
    BinaryReaderImpl reader(bytes, builtInRegistry());
    for (std::size_t start = end + 1; start < bytes.size(); ++start) {
        reader.seek(start);
        if (reader.checkFrame())
            return true;
    }
    return false;
}

class BoxFolder {
public:
    BoxFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "box-file-fuzzer-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~BoxFolder() { fs::remove_all(path_); }

    std::string path() const { return path_.string(); }
    fs::path file(const char* name) const { return path_ / name; }

    std::string read(const char* name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void reset(Bytes image) const
    {
        for (const auto& entry : fs::directory_iterator(path_))
            fs::remove(entry.path());
        std::ofstream(file("fuzz.tarnel"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

private:
    fs::path path_;
};

std::string asText(Bytes bytes) { return std::string(bytes.begin(), bytes.end()); }

const Key kProbeKey("fuzz probe");

// The engine opens the image as the parse says: a decoding error leaves the file as it
// was; otherwise the file is cut where the parse stopped, a damaged middle is kept
// beside it, and the next put lands behind the kept frames and reads back after a reopen.
void checkEngineOpen(Bytes image, ParseEnd parseEnd, std::size_t keyCount)
{
    static const BoxFolder folder;
    folder.reset(image);
    {
        TarnelImpl engine;
        engine.init(folder.path());
        BoxImpl* box = nullptr;
        try {
            box = &engine.openBox("fuzz");
        } catch (const TarnelError&) {
        } catch (const RangeError&) {
        } catch (const FormatError&) {
        }
        FUZZ_CHECK((box == nullptr) == !parseEnd.has_value());
        if (box == nullptr) {
            FUZZ_CHECK(folder.read("fuzz.tarnel") == asText(image));
            return;
        }
        const std::size_t end = *parseEnd == -1 ? image.size() : static_cast<std::size_t>(*parseEnd);
        FUZZ_CHECK(folder.read("fuzz.tarnel") == asText(image.first(end)));
        const bool keptTail = fs::exists(folder.file("fuzz.tarnel.damaged"));
        FUZZ_CHECK(keptTail == usableFrameBehind(image, end));
        if (keptTail)
            FUZZ_CHECK(folder.read("fuzz.tarnel.damaged") == asText(image.subspan(end)));
        FUZZ_CHECK(box->length() == keyCount);
        box->put(kProbeKey, Value(std::int64_t{42}));
        box->close();
    }
    TarnelImpl engine;
    engine.init(folder.path());
    BoxImpl& box = engine.openBox("fuzz");
    const std::string repaired = folder.read("fuzz.tarnel");
    Keystore reread;
    FUZZ_CHECK(FrameHelper::framesFromBytes(std::span(reinterpret_cast<const std::uint8_t*>(repaired.data()),
                                                      repaired.size()),
                                            reread, builtInRegistry()) == -1);
    const Value* probe = box.get(kProbeKey);
    FUZZ_CHECK(probe != nullptr && *probe == Value(std::int64_t{42}));
    box.close();
}

}  // namespace
}  // namespace tarnel::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's diagnostic lines ("Recovering corrupted box.") would flood the log.
    std::cerr.rdbuf(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarnel;
    using namespace tarnel::fuzz;
    const Bytes image(data, size);

    Keystore parsed;
    std::string parseError;
    const ParseEnd parseEnd =
        endOf([&] { return FrameHelper::framesFromBytes(image, parsed, builtInRegistry()); }, parseError);
    Keystore replayed;
    std::string replayError;
    const ParseEnd replayEnd = replayFrames(image, replayed, replayError);
    FUZZ_CHECK(parseEnd == replayEnd);
    FUZZ_CHECK(parseError == replayError);
    if (parseEnd) {
        FUZZ_CHECK(*parseEnd == -1 || (*parseEnd >= 0 && static_cast<std::size_t>(*parseEnd) < size));
        checkSameContents(parsed, replayed);
    }
    checkEngineOpen(image, parseEnd, parsed.length());
    return 0;
}

/*
 * Gives a test its own temporary home folder, starts engines on it and reads the box files back,
 * raw or as decoded frames. Every helper works on the one folder, so a second engine in the same
 * test opens what the first one wrote.
 */
#pragma once

#include "binary/binary_reader_impl.h"
#include "tarnel/tarnel.h"
#include "tarnel_test_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tarnel::test {

// A home folder of its own for every test, and engines on it.
class BoxTest : public testing::Test {
protected:
    std::string folder() const { return home_.path().string(); }
    std::filesystem::path path(const std::string& fileName) const { return home_ / fileName; }
    std::string contents(const std::string& fileName) const { return orvanta::test::readFile(path(fileName)); }
    void writeFile(const std::string& fileName, const Bytes& bytes) const { home_.write(fileName, asString(bytes)); }

    // Tests pass a fault-injecting file system here; the engine is initialised on the same folder
    // either way.
    std::unique_ptr<TarnelImpl> engine(std::shared_ptr<FileSystem> fileSystem = makeNativeFileSystem()) const
    {
        auto tarnel = std::make_unique<TarnelImpl>(std::move(fileSystem));
        tarnel->init(folder());
        return tarnel;
    }

    // The usable frames at the start of a box file.
    std::vector<Frame> framesIn(const std::string& fileName) const
    {
        const Bytes bytes = asBytes(contents(fileName));
        BinaryReaderImpl reader(bytes, builtInRegistry());
        std::vector<Frame> frames;
        // Each read starts where the last frame ended. A cut or damaged frame ends the loop, while
        // a checksummed but undecodable one throws.
        while (auto frame = reader.readFrame(static_cast<std::int64_t>(reader.position())))
            frames.push_back(std::move(*frame));
        return frames;
    }

private:
    orvanta::test::TempDir home_;
};

}  // namespace tarnel::test

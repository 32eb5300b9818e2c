#pragma once

#include "services/storage_service.h"

#include "../tarnel/fault_injecting_file_system.h"
#include "temp_dir.h"

#include <tarnel/tarnel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace orvanta {

// A storage over an engine of its own, on a documents folder of the test's and a file
// system that fails on request. reopen() starts over on the same folder as the next
// program start would; what a test builds on the storage goes away before it and comes
// back after it (dropServices, makeServices).
class ReopenedStorageTest : public testing::Test {
protected:
    void SetUp() override { reopen(); }

    void reopen()
    {
        dropServices();
        storage.reset();
        store.reset();
        files = std::make_shared<tarnel::test::FaultInjectingFileSystem>();
        store = std::make_unique<tarnel::TarnelImpl>(files);
        storage = std::make_unique<StorageService>(*store);
        storage->initialize(QString::fromStdString(folder().string()));
        makeServices();
    }

    virtual void dropServices() {}
    virtual void makeServices() {}

    std::filesystem::path folder() const { return dir / "Documents"; }

    test::TempDir dir;
    std::shared_ptr<tarnel::test::FaultInjectingFileSystem> files;
    std::unique_ptr<tarnel::TarnelImpl> store;
    std::unique_ptr<StorageService> storage;
};

}  // namespace orvanta

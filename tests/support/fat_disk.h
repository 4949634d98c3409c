#pragma once

namespace zeltest {

// Every folder of the process on a FAT disk while the object lives: a new name that FAT refuses (? * : < > | " \ in
// it, a blank at its end) is refused with EINVAL, as Linux's FAT driver does. It takes the preload library
// fat_disk_preload (LD_PRELOAD, set by the suite): ok() is false without it.
class FatDisk
{
public:
    FatDisk();
    ~FatDisk();
    FatDisk(const FatDisk &) = delete;
    FatDisk &operator=(const FatDisk &) = delete;

    bool ok() const { return m_switch != nullptr; }

private:
    void (*m_switch)(int) = nullptr;
};

} // namespace zeltest

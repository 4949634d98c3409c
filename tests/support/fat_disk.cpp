/*
 * Switches the preloaded FAT simulation on while the object lives, when its switch symbol is
 * found.
 */
#include "fat_disk.h"

#include <dlfcn.h>

namespace zeltest {

FatDisk::FatDisk() : m_switch(reinterpret_cast<void (*)(int)>(::dlsym(RTLD_DEFAULT, "zeltest_fat_disk")))
{
    if (m_switch)
        m_switch(1);
}

FatDisk::~FatDisk()
{
    if (m_switch)
        m_switch(0);
}

} // namespace zeltest

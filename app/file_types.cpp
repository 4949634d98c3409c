/*
 * Holds the single text file type; it stays empty until Initialize, and pText returns its address
 * or null.
 */
#include "app/file_types.h"

#include <optional>

namespace FileTypes {

namespace {
std::optional<FileType> g_text;
} // namespace

void Initialize()
{
    g_text = FileType{"text", "", "TEXT", "R*ch"};
}

const FileType *pText()
{
    return g_text ? &*g_text : nullptr;
}

} // namespace FileTypes

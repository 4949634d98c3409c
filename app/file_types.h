#pragma once

#include <QString>

// The client's document file types, registered at start-up: one, "text", for the texts it saves.
namespace FileTypes {

struct FileType
{
    QString name;
    QString extensions; // none: any name will do
    QString macType;
    QString macCreator;
};

void Initialize();
// Null until registered.
const FileType *pText();

} // namespace FileTypes

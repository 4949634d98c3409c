#pragma once

#include <cstddef>
#include <cstdint>

namespace zelkit {

// Access to one file named by a path. Every operation returns 0 on success, a negative code on failure.
class TypFileRef
{
public:
    enum Mode : int {
        ReadWrite = 0, // an existing file
        ReadOnly = 1,
        Create = 2,    // created, or emptied when it exists; read and write
    };

    virtual ~TypFileRef() = default;

    // 0 without reopening when the file is open already.
    virtual int OpenDF(Mode mode) = 0;
    // Moves to the end of the file and reports that position.
    virtual int GetLength(int64_t &length) = 0;
    virtual int SetFilePos(int64_t position) = 0;
    // 0 only when exactly count bytes moved.
    virtual int Read(void *buffer, std::size_t count) = 0;
    virtual int Write(const void *buffer, std::size_t count) = 0;
    virtual int CloseDF() = 0;
    // 0 when the file can be opened for reading.
    virtual int Exists() = 0;
    // Removes the file when it can be opened for reading and writing; 0 when it cannot be opened.
    virtual int Delete() = 0;
    // 0 when open, else -2.
    virtual int IsOpend() const = 0;
};

// Closes a file on every path out of a scope.
class CloseOnExit
{
public:
    explicit CloseOnExit(TypFileRef &file) : m_file(file) {}
    ~CloseOnExit() { m_file.CloseDF(); }
    CloseOnExit(const CloseOnExit &) = delete;
    CloseOnExit &operator=(const CloseOnExit &) = delete;

private:
    TypFileRef &m_file;
};

} // namespace zelkit

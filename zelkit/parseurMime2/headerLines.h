#pragma once

#include "listCursor.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelkit::parser {

// The header lines of a message or of a part, each unfolded, and a cursor that walks them: the first, the one after
// the cursor, the last. Out of range, no line is handed out and the owner's code for a missing line is returned.
class HeaderLines
{
public:
    explicit HeaderLines(int missing) : m_missing(missing) {}

    void clear() { m_lines.clear(); }
    void add(std::string_view line) { m_lines.emplace_back(line); }
    std::size_t size() const { return m_lines.size(); }
    const std::vector<std::string> &lines() const { return m_lines; }

    int at(std::size_t index, std::string_view &line) const
    {
        if (index >= m_lines.size())
            return m_missing;
        line = m_lines[index];
        return 0;
    }
    int first(std::string_view &line) { return at(m_cursor.first(), line); }
    int next(std::string_view &line) { return at(m_cursor.next(m_lines.size()), line); }
    int last(std::string_view &line) { return at(m_cursor.last(m_lines.size()), line); }

private:
    std::vector<std::string> m_lines;
    ListCursor m_cursor;
    int m_missing;
};

} // namespace zelkit::parser

#pragma once

#include <cstddef>

namespace zelkit::parser {

// Where a walk through a list of header lines, parts or views stands: the first entry, the one after the cursor,
// the last. Past the last entry it stays past, so that asking again still gives nothing; before the first (after
// reset), the next entry is the first.
class ListCursor
{
public:
    void reset() { m_at = -1; }
    std::size_t first() { return static_cast<std::size_t>(m_at = 0); }
    std::size_t next(std::size_t count)
    {
        if (m_at < static_cast<std::ptrdiff_t>(count))
            ++m_at;
        return static_cast<std::size_t>(m_at);
    }
    std::size_t last(std::size_t count)
    {
        m_at = count == 0 ? 0 : static_cast<std::ptrdiff_t>(count) - 1;
        return static_cast<std::size_t>(m_at);
    }

private:
    std::ptrdiff_t m_at = 0;
};

} // namespace zelkit::parser

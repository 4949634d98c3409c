#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The header of a message or of one part, read as mail writes it: field names without regard to case, folded
// lines joined, structured values cut into a value and its parameters, quoted or not, in RFC 2231 form or not.
namespace zelkit::mime {

struct HeaderField {
    std::string name; // in lower case
    std::string value; // unfolded, without the blanks that follow the colon
};

// One entity of a message (the message itself or one part). The header runs up to the first empty line, or up to
// the first line that is no header line (which then begins the body). Without either, the whole text is header and
// there is no body.
struct MimeEntity {
    std::vector<HeaderField> fields;
    std::string_view body;
    bool hasBody = false;

    // The value of the first field of that name (given in lower case); nullptr when absent.
    const std::string *field(std::string_view name) const;
};

MimeEntity splitEntity(std::string_view text);

// A structured field value such as "text/plain; charset=utf-8" or "attachment; filename*=utf-8''r%C3%A9sum%C3%A9".
struct StructuredValue {
    std::string value; // before the first ";", blanks removed, in lower case
    // By parameter name in lower case. Values in RFC 2231 form are joined from their sections and decoded into
    // UTF-8 (a value in an unknown charset keeps its bytes); plain values are unquoted.
    std::map<std::string, std::string> parameters;

    std::string parameter(const std::string &name) const;
};

StructuredValue parseStructured(std::string_view value);

} // namespace zelkit::mime

// Outside text made safe for each place it takes in the HTML report, and pictures as data URLs.
#pragma once

#include <string>

// `text` as valid UTF-8: each byte that starts no valid sequence (a stray continuation, an
// overlong form, a surrogate, a code point past U+10FFFF, a sequence cut short) becomes U+FFFD.
std::string validUtf8(const std::string& text);

// Outside text as an element's content: valid UTF-8, control characters shown as '?' as on the
// terminal, and '&', '<' and '>' as references, so that nothing of it becomes markup.
std::string escapeText(const std::string& text);

// The same, for a value between double quotes of an attribute: the quotes escaped too.
std::string escapeAttribute(const std::string& text);

// The same, for the text of an SVG element drawn inline in the page (a label, a title).
std::string escapeSvgText(const std::string& text);

// `bytes` in base64, for a data: URL.
std::string base64(const std::string& bytes);

// Which characters of a name must never reach a terminal, a log or a viewer as they are.
#pragma once

namespace platform {

// Whether c is a character that a terminal or a text reader may act on, take for a line break,
// show as nothing, or that changes the order in which the text around it is shown: the C0
// controls, DEL, the C1 controls (among them the one-byte CSI, U+009B), the line and paragraph
// separators, and the bidirectional controls (the marks U+200E, U+200F and U+061C, the embeddings
// and overrides U+202A to U+202E, the isolates U+2066 to U+2069), with which a name could be
// shown reversed.
constexpr bool isTextControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x061C ||
           c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace platform

/*
 * Opens DejaVu fonts through SDL_ttf on demand, keeps the recently used ones open, and breaks and
 * measures text with them. font() is the one place that opens a font: it looks for an open match,
 * starts the library if needed, then loads the file. breakLines(), measure() and lineHeight() go
 * through it and still return a result when it gives nullptr.
 */
#include "platform/render/Fonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>

#include "platform/log/Log.h"

namespace lapida {
namespace {

constexpr std::size_t kMaxOpenFonts = 48;

const char* fileFor(FontStyle s) {
    switch (s) {
        case FontStyle::Normal:
            return "DejaVuSans.ttf";
        case FontStyle::Bold:
            return "DejaVuSans-Bold.ttf";
        case FontStyle::Italic:
            return "DejaVuSans-Oblique.ttf";
        case FontStyle::BoldItalic:
            return "DejaVuSans-BoldOblique.ttf";
    }
    return "DejaVuSans.ttf";
}

// Byte length of the UTF-8 sequence starting with `c` (1 for stray continuation bytes).
std::size_t utf8Len(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

Fonts& Fonts::shared() {
    static Fonts f;
    return f;
}

Fonts::~Fonts() {
    // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit().
    for (auto& o : open_) TTF_CloseFont(o.font);
    open_.clear();
    if (ttfReady_) TTF_Quit();
}

std::string Fonts::fontDir() {
    for (const char* d :
         {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF"})
        if (std::filesystem::exists(std::filesystem::path(d) / "DejaVuSans.ttf")) return d;
    return "/usr/share/fonts/truetype/dejavu";
}

// The returned font belongs to this object and may be closed by a later call that opens another
// one, so callers shouldn't hold on to it. The size is clamped before the lookup, so 0 and 1 share
// an entry.
TTF_Font* Fonts::font(FontStyle style, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, 512);
    ++clock_;
    for (auto& o : open_)
        if (o.style == style && o.size == pixelSize) {
            o.lastUse = clock_;
            return o.font;
        }
    if (!ttfReady_) {
        // A failed start is remembered, so it is neither retried nor logged again.
        if (ttfFailed_) return nullptr;
        if (TTF_Init() != 0) {
            ttfFailed_ = true;
            Log::error(std::string("Text: SDL_ttf couldn't start: ") + TTF_GetError());
            return nullptr;
        }
        ttfReady_ = true;
    }
    std::string path = fontDir() + "/" + fileFor(style);
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (!f) {
        int s = static_cast<int>(style);
        // Logged once per style, although each call tries the file again, so a font installed
        // later is picked up.
        if (!warnedMissing_[s]) {
            warnedMissing_[s] = true;
            Log::error("Text: couldn't open the font " + path + " (" + TTF_GetError() +
                       "); install fonts-dejavu-core");
        }
        return nullptr;
    }
    // Makes room only after the new font has opened, so a failed load evicts nothing. The smallest
    // lastUse marks the font unused for longest.
    if (open_.size() >= kMaxOpenFonts) {
        auto old = std::min_element(open_.begin(), open_.end(), [](const Open& a, const Open& b) {
            return a.lastUse < b.lastUse;
        });
        TTF_CloseFont(old->font);
        open_.erase(old);
    }
    open_.push_back({style, pixelSize, f, clock_});
    return f;
}

int Fonts::lineHeight(FontStyle style, int pixelSize) {
    TTF_Font* f = font(style, pixelSize);
    return f ? TTF_FontLineSkip(f) : pixelSize;
}

// Each '\n' ends a paragraph, which is wrapped on its own. The result has at least one line: empty
// text gives one empty line, and an "a" followed by '\n' gives two, the second empty.
std::vector<std::string> Fonts::breakLines(std::string_view text, FontStyle style, int pixelSize,
                                           int wrapWidth) {
    std::vector<std::string> lines;
    TTF_Font* f = font(style, pixelSize);
    auto width = [&](const std::string& s) {
        int w = 0, h = 0;
        if (f && !s.empty()) TTF_SizeUTF8(f, s.c_str(), &w, &h);
        return w;
    };
    std::size_t start = 0;
    while (true) {
        std::size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (wrapWidth <= 0 || !f) {
            lines.emplace_back(para);
        } else {
            // Greedy: add words while they fit; a word wider than the line is cut by characters.
            std::string line;
            std::size_t i = 0;
            while (i < para.size()) {
                std::size_t sp = para.find(' ', i);
                std::string word(
                    para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i));
                std::string candidate = line.empty() ? word : line + " " + word;
                // With a width of 100, a line of 60 and a word of 50 don't fit together: the line
                // is stored and the word starts the next one. A word of 130 goes to the last
                // branch and is cut up.
                if (width(candidate) <= wrapWidth) {
                    line = std::move(candidate);
                } else if (!line.empty() && width(word) <= wrapWidth) {
                    lines.push_back(std::move(line));
                    line = std::move(word);
                } else {
                    if (!line.empty()) {
                        lines.push_back(std::move(line));
                        line.clear();
                    }
                    std::string piece;
                    for (std::size_t k = 0; k < word.size();) {
                        // Steps by whole UTF-8 characters so none is split, and not past the end
                        // when the last sequence is cut short.
                        std::size_t n =
                            std::min(utf8Len(static_cast<unsigned char>(word[k])), word.size() - k);
                        std::string next = piece + word.substr(k, n);
                        // The first character of a piece is accepted even when it is wider than
                        // the line; otherwise an empty line would be stored before it.
                        if (!piece.empty() && width(next) > wrapWidth) {
                            lines.push_back(std::move(piece));
                            piece = word.substr(k, n);
                        } else {
                            piece = std::move(next);
                        }
                        k += n;
                    }
                    // The rest stays open as the current line, so the next word can still join it.
                    line = std::move(piece);
                }
                if (sp == std::string_view::npos) break;
                i = sp + 1;
            }
            lines.push_back(std::move(line));
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

Vec2 Fonts::measure(const TextLayoutKey& key) {
    if (key.text.empty()) return {0, 0};
    TTF_Font* f = font(key.style, key.pixelSize);
    if (!f) return {0, 0};
    auto lines = breakLines(key.text, key.style, key.pixelSize, key.wrapWidth);
    int widest = 0;
    for (auto& l : lines) {
        int w = 0, h = 0;
        if (!l.empty()) TTF_SizeUTF8(f, l.c_str(), &w, &h);
        widest = std::max(widest, w);
    }
    return {static_cast<float>(widest),
            static_cast<float>(TTF_FontLineSkip(f) * static_cast<int>(lines.size()))};
}

}  // namespace lapida

/*
 * Packs a recorded run into bytes and unpacks it again. Encoding writes a JSON header and then the
 * frames, column by column, into one buffer, compresses it, and puts the magic and the unpacked
 * size in front; decoding undoes these steps in reverse and refuses input at the first check that
 * fails. The column writer and reader must stay mirror images, since nothing in the stream names a
 * column: same order, same predictions from earlier frames, same starting values of zero. The
 * reading side keeps a sticky error flag, so several reads can be made before it is tested.
 */
#include "replay/Replay.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lapida {

namespace {

constexpr char kMagic[4] = {'L', 'P', 'R', 'P'};

struct Writer {
    std::string out;
    void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    // Seven bits per byte, lowest group first, with the high bit set on each byte but the last:
    // 300 becomes 0xAC 0x02.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<std::uint8_t>(v));
    }
    void text(const std::string& s) {
        varint(s.size());
        out += s;
    }
};

// Holds a reference, so the string must outlive the reader. Reading past the end yields zeros and
// sets `bad`, which is never cleared here; a value means nothing until `bad` has been tested.
struct Reader {
    const std::string& in;
    std::size_t at = 0;
    bool bad = false;
    std::uint8_t u8() {
        if (at >= in.size()) {
            bad = true;
            return 0;
        }
        return static_cast<std::uint8_t>(in[at++]);
    }
    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Ten bytes at most (shifts 0 to 63); a tenth that still has its high bit set is an error.
        // At the end of the input u8() gives 0, which has no high bit, so the loop ends there too,
        // with `bad` set.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = u8();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    std::int16_t i16() {
        // Each initializer is complete before the next starts, so the low byte is surely read
        // first.
        std::uint16_t lo = u8(), hi = u8();
        return static_cast<std::int16_t>(lo | (hi << 8));
    }
    float f32() {
        std::uint32_t u = 0;
        // Assembled lowest byte first by shifts, so the result doesn't depend on the machine's
        // byte order.
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(u8()) << (8 * i);
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    std::string text(std::size_t limit) {
        std::uint64_t n = varint();
        // The limit is tested first: it keeps `n` small, so `at + n` can't wrap around.
        if (n > limit || at + n > in.size()) {
            bad = true;
            return {};
        }
        std::string s = in.substr(at, n);
        at += n;
        return s;
    }
};

// Moves the sign into the lowest bit so small negatives stay short as varints: 0, -1, 1, -2 become
// 0, 1, 2, 3.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t u) {
    return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// One column of per-frame values, already small and mostly zero: a nonzero value is its varint,
// a zero is followed by how many more zeros come after it.
void writeColumn(Writer& w, const std::vector<std::uint64_t>& values) {
    // 7, 0, 0, 0, 5 is written as 7, 0, 2, 5. A lone zero takes two varints (0, 0). The column's
    // length isn't stored: the reader has to know it beforehand.
    for (std::size_t i = 0; i < values.size();) {
        w.varint(values[i]);
        if (values[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < values.size() && values[j] == 0) ++j;
        w.varint(j - i - 1);
        i = j;
    }
}

// Succeeds only with exactly `count` values, none above `maxValue`. Callers rely on that bound
// when they narrow a value or use it as an index.
bool readColumn(Reader& r, std::size_t count, std::uint64_t maxValue,
                std::vector<std::uint64_t>& out) {
    out.clear();
    // `count` comes from the file, so the bytes left cap what is reserved up front; long runs of
    // zeros may still grow the vector past that.
    out.reserve(std::min<std::size_t>(count, r.in.size() - r.at + 1));
    while (out.size() < count && !r.bad) {
        std::uint64_t v = r.varint();
        if (v > maxValue) return false;
        out.push_back(v);
        if (v != 0) continue;
        std::uint64_t more = r.varint();
        // Compared with the room left, before inserting, so a run of zeros can't carry the column
        // past `count`.
        if (more > count - out.size()) return false;
        out.insert(out.end(), more, 0);
    }
    return !r.bad && out.size() == count;
}

// Sticks wrap as 16-bit values so that any difference decodes back to a stick position.
std::int64_t wrap16(std::int64_t v) {
    // From -16384 to 16384 the change is 32768, which wraps to -32768; adding that to -16384 gives
    // -49152, which wraps back to 16384.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

std::uint32_t bitsOf(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

// The movement sticks a run used lately, most recent first: a bot (or a thumb held still) keeps
// coming back to a few positions, which then cost an index.
struct RecentSticks {
    static constexpr std::size_t kSize = 16;  // an index of kSize: a new position follows
    std::vector<std::pair<std::int16_t, std::int16_t>> list;
    // Returns the list's length when the position is absent; both the encoder and the decoder take
    // that as "new".
    std::size_t find(std::pair<std::int16_t, std::int16_t> p) const {
        return static_cast<std::size_t>(std::find(list.begin(), list.end(), p) - list.begin());
    }
    // `at` must be the index of `p`, or the list's length for a new position. Moves `p` to the
    // front, dropping the oldest when a new one finds the list full. Encoder and decoder call this
    // once per frame, which keeps their lists identical.
    void use(std::size_t at, std::pair<std::int16_t, std::int16_t> p) {
        if (at < list.size())
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
        else if (list.size() == kSize)
            list.pop_back();
        list.insert(list.begin(), p);
    }
};

// The aiming stick stays about as long as it was: its y is guessed from its x and the length and
// side of the frame before, and only the miss is stored.
std::int64_t guessAimY(std::int64_t px, std::int64_t py, std::int64_t x) {
    // After (3, 4), an x of 0 gives 25 and so a y of 5; after (3, -4) it gives -5. An x longer
    // than the old stick leaves nothing under the root, and the guess is 0.
    std::int64_t r2 = px * px + py * py - x * x;
    if (r2 <= 0) return 0;
    // The floating-point root is only a first estimate. The two loops settle it on the exact whole
    // root, so that the reader's guess equals the writer's even if their square roots round
    // differently.
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(r2)));
    while (root * root > r2) --root;
    while ((root + 1) * (root + 1) <= r2) ++root;
    // For 7 the root is 2 and the rest 3, more than 2, so it becomes 3; for 6 the rest is 2 and it
    // stays 2.
    if (r2 - root * root > root) ++root;  // the nearest whole root
    return py < 0 ? -root : root;
}

// The frames as columns (every frame's dt, then every move x, ...) so that the compressor sees
// long runs: dt as the change of its bit pattern (a steady frame rate is all zeros), the movement
// stick as its change from the frame before, the aiming stick (which turns smoothly) as the
// change of that change, and buttons as indexes into a table of their names.
void writeColumns(Writer& w, const std::vector<ReplayFrame>& frames) {
    const std::size_t n = frames.size();
    std::vector<std::uint64_t> col(n);
    std::uint32_t lastDt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t bits = bitsOf(frames[i].dt);
        // The unsigned subtraction wraps and the cast makes it signed, so a small change either
        // way stays small and fits the 32 bits the reader allows. The first frame is taken against
        // 0 and stores its whole pattern.
        col[i] = zigzag(static_cast<std::int32_t>(bits - lastDt));
        lastDt = bits;
    }
    writeColumn(w, col);
    RecentSticks recent;
    std::vector<std::uint64_t> newX, newY;
    std::int64_t lastX = 0, lastY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::pair<std::int16_t, std::int16_t> p{frames[i].move[0], frames[i].move[1]};
        std::size_t at = recent.find(p);
        // A new position is written as the list's current length: 3 while three are held, 16 once
        // it is full.
        col[i] = std::min(at, RecentSticks::kSize);
        if (at == recent.list.size()) {
            // The change is from the previous frame's stick, not from the last new position,
            // because lastX and lastY move on every frame.
            newX.push_back(zigzag(wrap16(p.first - lastX)));
            newY.push_back(zigzag(wrap16(p.second - lastY)));
        }
        lastX = p.first;
        lastY = p.second;
        recent.use(at, p);
    }
    writeColumn(w, col);
    w.varint(newX.size());
    writeColumn(w, newX);
    writeColumn(w, newY);
    std::int64_t last = 0, step = 0, lastAimY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Positions 100, 110, 120 have steps 100, 10, 10 and are stored as 100, -90, 0: a steady
        // turn costs nothing after its second frame.
        std::int64_t s = wrap16(frames[i].aim[0] - last);
        col[i] = zigzag(wrap16(s - step));
        step = s;
        last = frames[i].aim[0];
    }
    writeColumn(w, col);
    last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The guess uses this frame's x, so the x column has to come before this one. On the first
        // frame the guess is 0 and y is stored whole.
        col[i] = zigzag(wrap16(frames[i].aim[1] - guessAimY(last, lastAimY, frames[i].aim[0])));
        last = frames[i].aim[0];
        lastAimY = frames[i].aim[1];
    }
    writeColumn(w, col);
    for (std::size_t i = 0; i < n; ++i) col[i] = frames[i].touches;
    writeColumn(w, col);
    for (std::size_t i = 0; i < n; ++i)
        col[i] = (frames[i].back ? 1 : 0) | (frames[i].adClosed ? 2 : 0);
    writeColumn(w, col);
    // The clicks are stored as one flat list; these counts tell the reader how many belong to each
    // frame.
    for (std::size_t i = 0; i < n; ++i) col[i] = frames[i].clicks.size();
    writeColumn(w, col);
    std::vector<std::string> names;
    std::vector<std::uint64_t> clicks;
    for (const auto& f : frames)
        for (const auto& c : f.clicks) {
            auto at = std::find(names.begin(), names.end(), c);
            // The index is taken before the name is added, so a new name gets the slot it is about
            // to fill.
            clicks.push_back(static_cast<std::uint64_t>(at - names.begin()));
            if (at == names.end()) names.push_back(c);
        }
    w.varint(names.size());
    for (const auto& name : names) w.text(name);
    writeColumn(w, clicks);
}

constexpr std::uint64_t kMaxClicksPerFrame = 16, kMaxClickName = 128, kMaxClickNames = 256;

// Takes the columns in the order writeColumns lays them down. On false, `frames` may be partly
// filled and has to be discarded.
bool readColumns(Reader& r, std::size_t n, std::vector<ReplayFrame>& frames) {
    frames.assign(n, ReplayFrame{});
    std::vector<std::uint64_t> col;
    if (!readColumn(r, n, 0xffffffffu, col)) return false;
    std::uint32_t dt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        dt += static_cast<std::uint32_t>(unzigzag(col[i]));
        std::memcpy(&frames[i].dt, &dt, 4);
    }
    std::vector<std::uint64_t> newX, newY;
    if (!readColumn(r, n, RecentSticks::kSize, col)) return false;
    std::uint64_t fresh = r.varint();
    // A frame brings at most one new position, so more of them than frames means damage.
    if (r.bad || fresh > n || !readColumn(r, fresh, 0xffff, newX) ||
        !readColumn(r, fresh, 0xffff, newY))
        return false;
    RecentSticks recent;
    std::int64_t lastX = 0, lastY = 0;
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = col[i];
        std::pair<std::int16_t, std::int16_t> p;
        if (at < recent.list.size()) {
            p = recent.list[at];
        } else {
            // The indexes ask for more new positions than the file holds.
            if (next == newX.size()) return false;
            at = recent.list.size();
            p = {static_cast<std::int16_t>(wrap16(lastX + unzigzag(newX[next]))),
                 static_cast<std::int16_t>(wrap16(lastY + unzigzag(newY[next])))};
            ++next;
        }
        frames[i].move[0] = p.first;
        frames[i].move[1] = p.second;
        lastX = p.first;
        lastY = p.second;
        recent.use(at, p);
    }
    // Positions left over mean that the index column and the position columns disagree.
    if (next != fresh || !readColumn(r, n, 0xffff, col)) return false;
    std::int64_t last = 0, step = 0;
    for (std::size_t i = 0; i < n; ++i) {
        step = wrap16(step + unzigzag(col[i]));
        // The inner assignment keeps the wrapped position as the base for the next frame.
        frames[i].aim[0] = static_cast<std::int16_t>(last = wrap16(last + step));
    }
    if (!readColumn(r, n, 0xffff, col)) return false;
    last = 0;
    std::int64_t lastAimY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        frames[i].aim[1] = static_cast<std::int16_t>(
            wrap16(guessAimY(last, lastAimY, frames[i].aim[0]) + unzigzag(col[i])));
        last = frames[i].aim[0];
        lastAimY = frames[i].aim[1];
    }
    if (!readColumn(r, n, 0xff, col)) return false;
    for (std::size_t i = 0; i < n; ++i) frames[i].touches = static_cast<std::uint8_t>(col[i]);
    if (!readColumn(r, n, 3, col)) return false;
    for (std::size_t i = 0; i < n; ++i) {
        frames[i].back = (col[i] & 1) != 0;
        frames[i].adClosed = (col[i] & 2) != 0;
    }
    if (!readColumn(r, n, kMaxClicksPerFrame, col)) return false;
    std::size_t totalClicks = 0;
    for (auto c : col) totalClicks += c;
    std::vector<std::string> names(r.varint());
    if (r.bad || names.size() > kMaxClickNames) return false;
    for (auto& name : names) name = r.text(kMaxClickName);
    std::vector<std::uint64_t> clicks;
    // Clicks without names can't point anywhere. Without names the index limit is 0, since size()
    // - 1 would wrap to a huge number.
    if (r.bad || (totalClicks > 0 && names.empty()) ||
        !readColumn(r, totalClicks, names.empty() ? 0 : names.size() - 1, clicks))
        return false;
    // `clicks` holds exactly the sum of the per-frame counts, so `next` stays within it.
    next = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::uint64_t c = 0; c < col[i]; ++c)
            frames[i].clicks.push_back(names[clicks[next++]]);
    return !r.bad;
}

// A header field that must be a whole number: a fraction or an out-of-range number from a
// damaged or forged file is refused rather than converted.
std::uint64_t whole(const nlohmann::json& v) {
    // Kept as integers throughout, because a double can't hold every 64-bit hash. The exception
    // ends up in decode's handler.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v.get<std::int64_t>());
    throw std::runtime_error("a count or hash is not a whole number");
}

}  // namespace

// Values beyond ±1 are clamped, so the result lies within ±16384 and fits 16 bits: 0.5 becomes
// 8192.
std::int16_t quantizeAxis(float v) {
    float c = std::clamp(v, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(c * 16384.0f));
}
float axisValue(std::int16_t q) {
    // Dividing by a power of two is exact here, so quantizing the result again gives the same `q`.
    return static_cast<float>(q) / 16384.0f;
}

// Returns an empty string if compression fails.
std::string Replay::encode() const {
    Writer w;
    nlohmann::json head = {
        {"version", kVersion},    {"scene", scene},
        {"seed", random.seed},    {"random", {random.s[0], random.s[1], random.s[2], random.s[3]}},
        {"profile", profile},     {"tuningHash", tuningHash},
        {"finalHash", finalHash}, {"points", points},
        {"seconds", seconds},     {"frames", frames.size()}};
    // The three clocks are written together or not at all, as decode reads all three once the key
    // exists.
    if (startTime && startRealTime && startFixedPhase)
        head["clock"] = {*startTime, *startRealTime, *startFixedPhase};
    w.text(head.dump());
    writeColumns(w, frames);
    // compressBound gives the worst-case size; compress2 then replaces `size` with the bytes
    // really used, and the string is cut to that.
    uLongf size = compressBound(static_cast<uLong>(w.out.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(w.out.data()), static_cast<uLong>(w.out.size()),
                  9) != Z_OK)
        return {};
    packed.resize(size);
    std::string file(kMagic, 4);
    Writer len;
    // The unpacked size stays outside the compressed part, because decode needs it to allocate its
    // buffer before inflating.
    len.varint(w.out.size());
    return file + len.out + packed;
}

std::optional<Replay> Replay::decode(const std::string& bytes, std::string& error,
                                     std::size_t maxFrames) {
    // Four bytes of magic and at least one of the size.
    if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a replay file";
        return std::nullopt;
    }
    Reader lenReader{bytes, 4};
    std::uint64_t rawSize = lenReader.varint();
    // A frame takes at least 16 bytes unpacked; nothing honest is larger than the frame limit
    // allows.
    if (lenReader.bad || rawSize > 64 * 1024 + maxFrames * 64) {
        error = "the replay is larger than allowed";
        return std::nullopt;
    }
    std::string raw(rawSize, '\0');
    uLongf got = static_cast<uLongf>(rawSize);
    // The packed data begins where the size varint ended. A stream that inflates to fewer bytes
    // than announced is refused as well.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &got,
                   reinterpret_cast<const Bytef*>(bytes.data() + lenReader.at),
                   static_cast<uLong>(bytes.size() - lenReader.at)) != Z_OK ||
        got != rawSize) {
        error = "the replay is damaged";
        return std::nullopt;
    }
    Reader r{raw};
    Replay out;
    try {
        // An unreadable length gives an empty text, which the parser rejects by throwing, so the
        // handler below reports it.
        auto head = nlohmann::json::parse(r.text(64 * 1024));
        // A header without a version counts as 0 and is refused.
        const int version = head.value("version", 0);
        if (version != 1 && version != kVersion) {
            error = "replay version " + std::to_string(head.value("version", 0)) +
                    " is not readable here";
            return std::nullopt;
        }
        out.scene = head.at("scene").get<std::string>();
        out.random.seed = whole(head.at("seed"));
        for (int i = 0; i < 4; ++i) out.random.s[i] = whole(head.at("random").at(i));
        out.profile = head.at("profile");
        out.tuningHash = whole(head.at("tuningHash"));
        out.finalHash = whole(head.at("finalHash"));
        out.points = head.at("points").get<double>();
        out.seconds = head.at("seconds").get<double>();
        if (auto c = head.find("clock"); c != head.end()) {
            out.startTime = c->at(0).get<double>();
            out.startRealTime = c->at(1).get<double>();
            out.startFixedPhase = c->at(2).get<double>();
        }
        std::size_t frames = whole(head.at("frames"));
        if (frames > maxFrames) {
            error = "the replay is longer than allowed (" + std::to_string(frames) + " frames)";
            return std::nullopt;
        }
        if (version == kVersion) {
            // Bytes left over after the last column count as damage too.
            if (!readColumns(r, frames, out.frames) || r.at != raw.size()) {
                error = "the replay is damaged";
                return std::nullopt;
            }
            return out;
        }
        // The first format: runs of equal frames, a count and then the frame.
        out.frames.reserve(frames);
        while (out.frames.size() < frames && !r.bad) {
            std::uint64_t count = r.varint();
            ReplayFrame f;
            f.dt = r.f32();
            f.move[0] = r.i16();
            f.move[1] = r.i16();
            f.aim[0] = r.i16();
            f.aim[1] = r.i16();
            f.touches = r.u8();
            std::uint8_t flags = r.u8();
            f.back = (flags & 1) != 0;
            f.adClosed = (flags & 2) != 0;
            std::uint64_t clicks = r.varint();
            if (clicks > 16) r.bad = true;
            for (std::uint64_t c = 0; c < clicks && !r.bad; ++c) f.clicks.push_back(r.text(128));
            // A run of zero frames would add nothing, and one longer than the frames still due
            // would overshoot: with 10 announced and 8 read, a count of 3 is refused.
            if (count == 0 || count > frames - out.frames.size()) r.bad = true;
            for (std::uint64_t c = 0; c < count && !r.bad; ++c) out.frames.push_back(f);
        }
        if (r.bad || out.frames.size() != frames) {
            error = "the replay is damaged";
            return std::nullopt;
        }
    } catch (const std::exception& e) {
        error = std::string("the replay's header is damaged: ") + e.what();
        return std::nullopt;
    }
    return out;
}

}  // namespace lapida

#include "replay/Replay.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lapida {

namespace {

constexpr char kMagic[4] = {'L', 'P', 'R', 'P'};

struct Writer {
    std::string out;
    void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<std::uint8_t>(v));
    }
    void i16(std::int16_t v) {
        auto u = static_cast<std::uint16_t>(v);
        u8(static_cast<std::uint8_t>(u & 0xff));
        u8(static_cast<std::uint8_t>(u >> 8));
    }
    void f32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void text(const std::string& s) {
        varint(s.size());
        out += s;
    }
};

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
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = u8();
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        bad = true;
        return 0;
    }
    std::int16_t i16() {
        std::uint16_t lo = u8(), hi = u8();
        return static_cast<std::int16_t>(lo | (hi << 8));
    }
    float f32() {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(u8()) << (8 * i);
        float v;
        std::memcpy(&v, &u, 4);
        return v;
    }
    std::string text(std::size_t limit) {
        std::uint64_t n = varint();
        if (n > limit || at + n > in.size()) {
            bad = true;
            return {};
        }
        std::string s = in.substr(at, n);
        at += n;
        return s;
    }
};

void writeFrame(Writer& w, const ReplayFrame& f) {
    w.f32(f.dt);
    w.i16(f.move[0]);
    w.i16(f.move[1]);
    w.i16(f.aim[0]);
    w.i16(f.aim[1]);
    w.u8(f.touches);
    w.u8(static_cast<std::uint8_t>((f.back ? 1 : 0) | (f.adClosed ? 2 : 0)));
    w.varint(f.clicks.size());
    for (const auto& c : f.clicks) w.text(c);
}

}  // namespace

std::int16_t quantizeAxis(float v) {
    float c = std::clamp(v, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(c * 16384.0f));
}
float axisValue(std::int16_t q) { return static_cast<float>(q) / 16384.0f; }

std::string Replay::encode() const {
    Writer w;
    nlohmann::json head = {{"version", kVersion}, {"scene", scene},        {"seed", random.seed},
                           {"random", {random.s[0], random.s[1], random.s[2], random.s[3]}},
                           {"profile", profile},  {"tuningHash", tuningHash}, {"finalHash", finalHash},
                           {"points", points},    {"seconds", seconds},       {"frames", frames.size()}};
    if (startTime && startRealTime && startFixedPhase)
        head["clock"] = {*startTime, *startRealTime, *startFixedPhase};
    w.text(head.dump());
    // Runs of equal frames: a count, then the frame.
    for (std::size_t i = 0; i < frames.size();) {
        std::size_t j = i + 1;
        while (j < frames.size() && frames[j] == frames[i]) ++j;
        w.varint(j - i);
        writeFrame(w, frames[i]);
        i = j;
    }
    uLongf size = compressBound(static_cast<uLong>(w.out.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(w.out.data()),
                  static_cast<uLong>(w.out.size()), 9) != Z_OK)
        return {};
    packed.resize(size);
    std::string file(kMagic, 4);
    Writer len;
    len.varint(w.out.size());
    return file + len.out + packed;
}

std::optional<Replay> Replay::decode(const std::string& bytes, std::string& error, std::size_t maxFrames) {
    if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a replay file";
        return std::nullopt;
    }
    Reader lenReader{bytes, 4};
    std::uint64_t rawSize = lenReader.varint();
    // A frame takes at least 16 bytes unpacked; nothing honest is larger than the frame limit allows.
    if (lenReader.bad || rawSize > 64 * 1024 + maxFrames * 64) {
        error = "the replay is larger than allowed";
        return std::nullopt;
    }
    std::string raw(rawSize, '\0');
    uLongf got = static_cast<uLongf>(rawSize);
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
        auto head = nlohmann::json::parse(r.text(64 * 1024));
        if (head.value("version", 0) != kVersion) {
            error = "replay version " + std::to_string(head.value("version", 0)) + " is not readable here";
            return std::nullopt;
        }
        out.scene = head.at("scene").get<std::string>();
        out.random.seed = head.at("seed").get<std::uint64_t>();
        for (int i = 0; i < 4; ++i) out.random.s[i] = head.at("random").at(i).get<std::uint64_t>();
        out.profile = head.at("profile");
        out.tuningHash = head.at("tuningHash").get<std::uint64_t>();
        out.finalHash = head.at("finalHash").get<std::uint64_t>();
        out.points = head.at("points").get<double>();
        out.seconds = head.at("seconds").get<double>();
        if (auto c = head.find("clock"); c != head.end()) {
            out.startTime = c->at(0).get<double>();
            out.startRealTime = c->at(1).get<double>();
            out.startFixedPhase = c->at(2).get<double>();
        }
        std::size_t frames = head.at("frames").get<std::size_t>();
        if (frames > maxFrames) {
            error = "the replay is longer than allowed (" + std::to_string(frames) + " frames)";
            return std::nullopt;
        }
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

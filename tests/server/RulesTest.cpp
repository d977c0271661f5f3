// The server's small building blocks: text rules, crypto helpers, auth codes, rate limits,
// settings files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "TestServer.h"
#include "server/AuthCodes.h"
#include "server/Crypto.h"
#include "server/RateLimiter.h"
#include "server/ServerSettings.h"
#include "server/TextRules.h"

namespace lapida::server {
namespace {

// Tests the server's helpers by calling them directly, without starting a server; only the
// settings test touches the disk, in a temporary folder. Most tests pair accepted input with input
// just past a limit, and time is passed in as a number, so expiry and refill are checked without
// waiting. The name tests go through checkDisplayName, which returns a verdict, the cleaned name,
// a problem text and the key that decides whether two names count as the same.
TEST(DisplayNameRules, TrimsCountsCharactersAndRefusesControls) {
    struct Case {
        std::string raw;
        bool ok;
        std::string name;
    };
    // The length is 3 to 25 characters, counted after trimming and in characters, not bytes. So 25
    // letters with three trailing spaces pass, while "  An  " fails with 2. A space inside the
    // name counts: 12 + 1 + 12 is exactly 25.
    const std::vector<Case> cases = {
        {"Ana", true, "Ana"},
        {"  Ana \t", true, "Ana"},
        {"An", false, ""},
        {"  An  ", false, ""},   // 2 characters after trimming
        {"Peña", true, "Peña"},  // 5 bytes, 4 characters
        {"ñññ", true, "ñññ"},    // 6 bytes, 3 characters
        {"日本", false, ""},     // 6 bytes but 2 characters
        {std::string(25, 'x'), true, std::string(25, 'x')},
        {std::string(26, 'x'), false, ""},
        {std::string(25, 'x') + "   ", true, std::string(25, 'x')},
        {std::string(12, 'x') + " " + std::string(12, 'y'), true,
         std::string(12, 'x') + " " + std::string(12, 'y')},
        {"\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1"
         "\xC3\xB1\xC3\xB1"
         "\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1\xC3\xB1"
         "\xC3\xB1",
         true, ""},  // 25 two-byte characters (50 bytes)
        {"Ana\nBob", false, ""},
        {"Ana\x7f", false, ""},
        {"Ana\xC2\x85x", false, ""},              // C1 control inside
        {"Ana\xE2\x80\xAEx", false, ""},          // right-to-left override
        {"Ana\xE2\x80\x8Bx", false, ""},          // zero-width space
        {"Ana\xFF", false, ""},                   // not UTF-8
        {"\xC0\xAF\xC0\xAF\xC0\xAF", false, ""},  // overlong encodings
        {"\xED\xA0\x80zz", false, ""},            // a surrogate
    };
    for (const auto& c : cases) {
        auto r = checkDisplayName(c.raw);
        EXPECT_EQ(r.ok, c.ok) << "'" << c.raw << "': " << r.problem;
        // An accepted case with an empty `name` checks the verdict only; the long two-byte name
        // uses this.
        if (c.ok && !c.name.empty()) {
            EXPECT_EQ(r.name, c.name);
        }
        if (!c.ok) {
            EXPECT_FALSE(r.problem.empty());
        }
    }
}

// What Unicode says about names: normalised, no invisible or unassigned characters, one script
// (or an allowed mix), and look-alikes merged into one uniqueness key.
TEST(DisplayNameRules, FollowUnicodeOnInvisiblesScriptsAndLookAlikes) {
    struct Case {
        const char* what;
        std::string raw;
        bool ok;
    };
    // Hangul fillers are letters to Unicode although they show nothing, so a test for "contains a
    // letter" alone would let them through. Mixing scripts is judged by combination: Latin with
    // Han and the Japanese mix pass, Latin with one Cyrillic letter doesn't, and a name wholly in
    // Cyrillic does.
    const std::vector<Case> cases = {
        {"word joiner U+2060", "Ana\u2060x", false},
        {"Mongolian vowel separator U+180E", "Ana\u180Ex", false},
        {"Arabic letter mark U+061C", "Ana\u061Cx", false},
        {"soft hyphen", "An\u00ADa", false},
        {"tag character", "Ana\U000E0041", false},
        {"variation selector", "Ana\uFE0F", false},
        {"variation selector supplement", "Ana\U000E0100", false},
        {"Hangul fillers only", "\u3164\u3164\u3164", false},
        {"a Hangul filler inside", "Ana\u3164b", false},
        {"halfwidth Hangul filler", "Ana\uFFA0b", false},
        {"combining marks only", "\u0301\u0301\u0301", false},
        {"punctuation only", "!!!", false},
        {"left-to-right isolate U+2066", "Ana\u2066x", false},
        {"right-to-left isolate U+2067", "Ana\u2067x", false},
        {"first strong isolate U+2068", "Ana\u2068x", false},
        {"pop directional isolate U+2069", "Ana\u2069x", false},
        {"private use", "Ana\uE000", false},
        {"unassigned", "Ana\u0378", false},
        {"Cyrillic A among Latin", "\u0410na", false},
        {"digits of two systems", "Ana1\u0661", false},
        {"line separator", "Ana\u2028b", false},
        {"all Cyrillic", "\u0410\u043D\u0430", true},
        {"Latin with Han", "Tokyo\u6771\u4EAC", true},
        {"Japanese mix", "\u3072\u3089\u30AB\u30BF\u6F22", true},
        {"Latin with digits and punctuation", "Ana_2 (x)!", true},
        {"accents", "Jos\u00E9 Pe\u00F1a", true},
        {"decomposed accent", "Jose\u0301", true},
    };
    for (const auto& c : cases) {
        auto r = checkDisplayName(c.raw);
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.problem;
        if (!c.ok) {
            EXPECT_FALSE(r.problem.empty()) << c.what;
        }
    }
    // Stored in NFC; the decomposed and composed spellings are one name.
    EXPECT_EQ(checkDisplayName("Jose\u0301").name, "Jos\u00E9");
    // Checks that the name is accepted before returning its key; otherwise two refused names could
    // seem to match merely because both keys were empty.
    auto key = [](const std::string& n) {
        auto r = checkDisplayName(n);
        EXPECT_TRUE(r.ok) << n << ": " << r.problem;
        return r.key;
    };
    EXPECT_EQ(key("Jose\u0301"), key("JOS\u00C9"));
    EXPECT_EQ(key("MiXeD"), key("mixed"));
    // The script rule accepts this name, since it is all Cyrillic, so the key is what keeps it
    // from standing beside the Latin "Aoa".
    EXPECT_EQ(key("\u0410\u043E\u0430"), key("Aoa")) << "all-Cyrillic look-alike of a Latin name";
    // "rn" reads like "m", so look-alikes can differ in length. The next line makes sure that the
    // folding doesn't go so far as to merge plainly different names.
    EXPECT_EQ(key("Sam"), key("Sarn"));
    EXPECT_NE(key("Ana"), key("Ann"));
}

TEST(Crypto, KnownHmacAndBase64RoundTrips) {
    // RFC 4231, test case 2.
    EXPECT_EQ(hexEncode(hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Lengths 0 to 39 cover the empty string and all three remainders modulo 3, which is where the
    // end of a base64 text differs.
    for (std::size_t n = 0; n < 40; ++n) {
        std::string bytes = randomBytes(n);
        std::string back;
        ASSERT_TRUE(base64UrlDecode(base64UrlEncode(bytes), back));
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    EXPECT_FALSE(base64UrlDecode("ab+c", out));   // not the URL alphabet
    // Five characters are one group of four plus a single one, whose 6 bits can't make a byte.
    EXPECT_FALSE(base64UrlDecode("abcde", out));  // impossible length
    // Two characters carry 12 bits for one byte, so the last 4 must be zero. "B" stands for 1,
    // which sets one of them; accepting it would let several texts decode to the same byte.
    EXPECT_FALSE(base64UrlDecode("AB", out));     // stray bits set
    EXPECT_EQ(randomBytes(32).size(), 32u);
    EXPECT_NE(randomBytes(32), randomBytes(32));
}

TEST(AuthCodes, AcceptsOnlyGenuineCurrentCodesForTheirAudience) {
    AuthCodeSigner signer(std::string(32, 'k'));
    const std::int64_t now = 1'000'000;
    std::string code = signer.issue("dev:ana", "LAPIDA", now, 300'000);
    AuthCodeClaims claims;
    // An ASSERT, because the lines below read the claims that this call fills in.
    ASSERT_EQ(signer.verify(code, "LAPIDA", now + 1000, claims), AuthCodeCheck::Ok);
    EXPECT_EQ(claims.subject, "dev:ana");
    EXPECT_EQ(claims.expiresAtMs, now + 300'000);
    EXPECT_EQ(claims.codeId.size(), 32u);

    EXPECT_EQ(signer.verify(code, "OTHER", now, claims), AuthCodeCheck::WrongAudience);
    // The expiry moment itself is already too late: a code issued for 300'000 ms is good up to,
    // but not including, now + 300'000.
    EXPECT_EQ(signer.verify(code, "LAPIDA", now + 300'000, claims), AuthCodeCheck::Expired);
    EXPECT_EQ(AuthCodeSigner(std::string(32, 'x')).verify(code, "LAPIDA", now, claims),
              AuthCodeCheck::BadSignature);

    // Swap in claims for another account, keeping the old signature.
    std::string forged =
        "v1." +
        base64UrlEncode(R"({"aud":"LAPIDA","sub":"dev:eve","exp":9999999999999,"jti":"x"})") +
        code.substr(code.rfind('.'));
    EXPECT_EQ(signer.verify(forged, "LAPIDA", now, claims), AuthCodeCheck::BadSignature);
    // These fail on shape alone: empty, missing parts, another version, characters outside the
    // alphabet, or 5000 characters long. They must report Malformed, not BadSignature.
    for (std::string bad : std::vector<std::string>{"", "v1.", "v2.abc.def", "v1.abc", "v1.!!.??",
                                                    std::string(5000, 'v')}) {
        EXPECT_EQ(signer.verify(bad, "LAPIDA", now, claims), AuthCodeCheck::Malformed)
            << bad.substr(0, 20);
    }
    EXPECT_THROW(AuthCodeSigner("short"), std::invalid_argument);
}

TEST(RateLimiter, AllowsTheBurstThenAsksToWaitAndRefills) {
    RateLimiter limiter;
    RateRule rule{0.5, 3};  // one request every 2 s, three at once
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.take("a", "login", rule, 0), 0);
    // take returns 0 when the request may go ahead, otherwise the seconds to wait. The burst of 3
    // is used up, and one request at 0.5 a second takes 2 s to come back.
    EXPECT_EQ(limiter.take("a", "login", rule, 0), 2);
    EXPECT_EQ(limiter.take("b", "login", rule, 0), 0) << "clients have their own budgets";
    EXPECT_EQ(limiter.take("a", "call", rule, 0), 0) << "buckets are separate";
    // After 1000 ms half a request has refilled, and the other half needs 1 more second. Being
    // refused costs nothing: at 2100 ms the refill has reached 1.05, so one request passes and the
    // next must wait.
    EXPECT_EQ(limiter.take("a", "login", rule, 1000), 1);
    EXPECT_EQ(limiter.take("a", "login", rule, 2100), 0);
    EXPECT_GT(limiter.take("a", "login", rule, 2100), 0);
}

TEST(ServerSettings, ReadsAFileRefusingUnknownKeysAndKeepsAGeneratedKey) {
    test::TempDir dir;
    auto write = [&](const std::string& text) {
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before the path is handed to the loader. Each call overwrites the same file.
        std::ofstream(dir.path() / "c.json") << text;
        return dir.path() / "c.json";
    };
    auto s = loadSettingsFile(
        write(R"({"devSignIn":true,"titleId":"T1","rateLimit":{"loginsPerMinute":3}})"));
    EXPECT_TRUE(s.devSignIn);
    EXPECT_EQ(s.titleId, "T1");
    EXPECT_EQ(s.rateLimit.loginsPerMinute, 3);
    // A rateLimit object that sets only one value leaves the others at their defaults.
    EXPECT_EQ(s.rateLimit.burst, RateLimitSettings{}.burst);
    // Differs from devSignIn by one capital only. Unknown keys are errors, so a misspelt setting
    // stops the load instead of being silently ignored.
    EXPECT_THROW(loadSettingsFile(write(R"({"devSignin":true})")), ConfigError);
    EXPECT_THROW(loadSettingsFile(write(R"({"rateLimit":{"burst":-1}})")), ConfigError);
    EXPECT_THROW(loadSettingsFile(write(R"({"authCodeKey":"abcd"})")), ConfigError);
    EXPECT_THROW(loadSettingsFile(write("not json")), ConfigError);
    EXPECT_FALSE(ServerSettings{}.devSignIn) << "dev sign-in is off by default";

    ServerSettings a, b;
    // The "keys" folder doesn't exist yet, so the first call has to create it along with the file.
    auto keyFile = dir.path() / "keys" / "auth.key";
    resolveAuthCodeKey(a, keyFile);
    resolveAuthCodeKey(b, keyFile);
    EXPECT_EQ(a.authCodeKey.size(), 32u);
    EXPECT_EQ(a.authCodeKey, b.authCodeKey) << "the second start reads the key the first one made";
    // `struct` is needed here because a function named stat hides the type's plain name.
    struct stat st {};
    ASSERT_EQ(::stat(keyFile.c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: the owner may read and write,
    // and nobody else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A key that is already set wins: it stays unchanged, and no key file is made.
    ServerSettings c;
    c.authCodeKey = std::string(32, 'z');
    resolveAuthCodeKey(c, dir.path() / "unused.key");
    EXPECT_EQ(c.authCodeKey, std::string(32, 'z'));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "unused.key"));
}

}  // namespace
}  // namespace lapida::server

// The request side of corvane-wincgi: configuration, form decoding and the
// request profile, read back with the platform's INI reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "IniFiles.h"
#include "Lists.h"
#include "WinCgi.h"

using namespace corvane::wincgi;

namespace {

const char* const kMissing = "<missing>";
const std::string kDir = "/tmp/corvane-wincgi.TEST01";

// The profile of a request, parsed as the CGI component parses it.
class Profile {
public:
    Profile(const Environment& Env, std::string_view Body, long Gmt = 3600)
        : Plan(BuildProfile(Env, Body, kDir, Gmt)),
          Ini(std::make_unique<vcl::TMemIniFile>("/nonexistent/wincgi/profile.ini")) {
        Ini->SetText(Plan.Text);
    }
    std::string Get(const std::string& Section, const std::string& Key) const {
        return Ini->ReadString(Section, Key, kMissing);
    }
    std::vector<std::string> Keys(const std::string& Section) const {
        vcl::TStringList list;
        Ini->ReadSection(Section, list);
        std::vector<std::string> r;
        for (int i = 0; i < list.Count(); ++i) r.push_back(list.Strings(i));
        return r;
    }
    std::vector<std::string> Sections() const {
        vcl::TStringList list;
        Ini->ReadSections(list);
        std::vector<std::string> r;
        for (int i = 0; i < list.Count(); ++i) r.push_back(list.Strings(i));
        return r;
    }
    // The contents of the external file a [Form External] value names.
    std::string External(const std::string& Key) const {
        const std::string ref = Get("Form External", Key);
        const std::size_t blank = ref.find(' ');
        if (blank == std::string::npos) return kMissing;
        const std::string path = ref.substr(0, blank);
        for (const ProfileFile& f : Plan.Externals)
            if (f.Path == path) {
                EXPECT_EQ(ref.substr(blank + 1), std::to_string(f.Data.size())) << Key;
                return f.Data;
            }
        return kMissing;
    }

    ProfilePlan Plan;
    std::unique_ptr<vcl::TMemIniFile> Ini;
};

Environment PostEnv(const std::string& Body, const std::string& Type = "application/x-www-form-urlencoded") {
    return {{"REQUEST_METHOD", "POST"},
            {"CONTENT_TYPE", Type},
            {"CONTENT_LENGTH", std::to_string(Body.size())}};
}

}  // namespace

// ------------------------------------------------------------ [CGI], [System]

TEST(WinCgiProfile, CgiAndSystemKeysFromTheEnvironment) {
    const Environment env = {
        {"SERVER_PROTOCOL", "HTTP/1.1"},   {"REQUEST_METHOD", "GET"},
        {"SCRIPT_NAME", "/cgi-win/app.exe"}, {"PATH_INFO", "/orders/7"},
        {"PATH_TRANSLATED", "/srv/www/orders/7"}, {"QUERY_STRING", "id=7&x=%41"},
        {"HTTP_RANGE", "bytes=0-99"},      {"HTTP_REFERER", "http://example.test/start"},
        {"HTTP_FROM", "user@example.test"}, {"HTTP_USER_AGENT", "curl/8.0"},
        {"SERVER_SOFTWARE", "lighttpd/1.4"}, {"SERVER_NAME", "www.example.test"},
        {"SERVER_PORT", "8080"},           {"SERVER_ADMIN", "admin@example.test"},
        {"REMOTE_HOST", "client.example.test"}, {"REMOTE_ADDR", "192.0.2.5"},
        {"REMOTE_USER", "anna"},           {"AUTH_TYPE", "Basic"},
        {"HTTP_AUTHORIZATION", "Basic YW5uYTpzM2NyZXQ6eA=="},  // anna:s3cret:x
    };
    const Profile p(env, "", -18000);
    struct Case {
        const char* Section;
        const char* Key;
        std::string Expected;
    } cases[] = {
        {"CGI", "Request Protocol", "HTTP/1.1"},
        {"CGI", "Request Method", "GET"},
        {"CGI", "Executable Path", "/cgi-win/app.exe"},
        {"CGI", "Logical Path", "/orders/7"},
        {"CGI", "Physical Path", "/srv/www/orders/7"},
        {"CGI", "Query String", "id=7&x=%41"},
        {"CGI", "Request Range", "bytes=0-99"},
        {"CGI", "Referer", "http://example.test/start"},
        {"CGI", "From", "user@example.test"},
        {"CGI", "User Agent", "curl/8.0"},
        {"CGI", "Content Type", kMissing},
        {"CGI", "Content Length", kMissing},
        {"CGI", "Content File", kDir + "/content.inp"},
        {"CGI", "Server Software", "lighttpd/1.4"},
        {"CGI", "Server Name", "www.example.test"},
        {"CGI", "Server Port", "8080"},
        {"CGI", "Server Admin", "admin@example.test"},
        {"CGI", "CGI Version", "CGI/1.3a WIN"},
        {"CGI", "Remote Host", "client.example.test"},
        {"CGI", "Remote Address", "192.0.2.5"},
        {"CGI", "Remote Adress", "192.0.2.5"},
        {"CGI", "Authenticated Username", "anna"},
        {"CGI", "Authenticated User", "anna"},
        {"CGI", "Authenticated Password", "s3cret:x"},
        {"CGI", "Authentication Method", "Basic"},
        {"System", "GMT Offset", "-18000"},
        {"System", "Output File", kDir + "/response.out"},
        {"System", "Content File", kDir + "/content.inp"},
        {"System", "Debug Mode", "No"},
    };
    for (const Case& c : cases) EXPECT_EQ(p.Get(c.Section, c.Key), c.Expected) << c.Section << "/" << c.Key;
    EXPECT_EQ(p.Plan.ProfilePath, kDir + "/request.ini");
    // The credentials are never copied as a header.
    EXPECT_EQ(p.Get("Extra Headers", "Authorization"), kMissing);
}

TEST(WinCgiProfile, MissingVariablesLeaveKeysOut) {
    const Profile p({{"REQUEST_METHOD", "GET"}, {"REMOTE_ADDR", "10.1.2.3"}}, "");
    for (const char* key : {"Logical Path", "Physical Path", "Query String", "Referer", "User Agent",
                            "Content Type", "Content Length", "Server Admin", "Authenticated Username",
                            "Authenticated Password", "Authentication Method"})
        EXPECT_EQ(p.Get("CGI", key), kMissing) << key;
    // No host name: the address stands in, as CGI/1.1 allows.
    EXPECT_EQ(p.Get("CGI", "Remote Host"), "10.1.2.3");
    // An empty variable is an empty value, not a missing key.
    const Profile q({{"QUERY_STRING", ""}}, "");
    EXPECT_EQ(q.Get("CGI", "Query String"), "");
}

TEST(WinCgiProfile, PasswordOnlyForTheAuthenticatedBasicUser) {
    struct Case {
        const char* User;
        const char* Type;
        const char* Authorization;
        const char* Expected;
    } cases[] = {
        {"anna", "Basic", "Basic YW5uYTpzM2NyZXQ=", "s3cret"},
        {"anna", "basic", "basic   YW5uYTpzM2NyZXQ=", "s3cret"},
        {"bert", "Basic", "Basic YW5uYTpzM2NyZXQ=", kMissing},    // header of another user
        {"anna", "Digest", "Basic YW5uYTpzM2NyZXQ=", kMissing},   // not Basic authentication
        {"anna", "Basic", "Basic !!!notbase64", kMissing},
        {"anna", "Basic", "Bearer abc", kMissing},
        {"", "Basic", "Basic YW5uYTpzM2NyZXQ=", kMissing},        // nobody authenticated
    };
    for (const Case& c : cases) {
        const Profile p({{"REMOTE_USER", c.User}, {"AUTH_TYPE", c.Type}, {"HTTP_AUTHORIZATION", c.Authorization}}, "");
        EXPECT_EQ(p.Get("CGI", "Authenticated Password"), c.Expected) << c.User << " " << c.Authorization;
    }
}

TEST(WinCgiProfile, LinesEndWithCrLf) {
    const std::string body = "a=1&b=" + std::string(300, 'x');
    const Profile p(PostEnv(body), body);
    const std::string& t = p.Plan.Text;
    ASSERT_FALSE(t.empty());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\n') {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(t[i - 1], '\r') << "at " << i;
        }
    }
    EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
    EXPECT_EQ(p.Sections(), (std::vector<std::string>{"CGI", "System", "Accept", "Extra Headers",
                                                      "Form Literal", "Form External", "Form Huge"}));
}

TEST(WinCgiProfile, GmtOffsetOfTheLocalZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    struct Case {
        const char* Zone;
        std::int64_t When;
        long Expected;
    } cases[] = {
        {"UTC0", 1700000000, 0},
        {"EST5", 1700000000, -5 * 3600},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1700000000, 3600},  // November: winter time
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1690000000, 7200},  // July: summer time
    };
    for (const Case& c : cases) {
        setenv("TZ", c.Zone, 1);
        tzset();
        EXPECT_EQ(LocalGmtOffset(c.When), c.Expected) << c.Zone;
    }
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

// ------------------------------------------------------- [Accept], headers

TEST(WinCgiProfile, AcceptTypesAndExtraHeaders) {
    const Environment env = {
        {"HTTP_ACCEPT", "text/html, application/xhtml+xml;q=0.9 ,*/*;q=0.8, TEXT/HTML, ,image/png"},
        {"HTTP_HOST", "www.example.test:8080"},
        {"HTTP_X_FORWARDED_FOR", "198.51.100.7"},
        {"HTTP_ACCEPT_LANGUAGE", "de-DE,de;q=0.9"},
        {"HTTP_COOKIE", "a=1; b=2"},
        {"HTTP_USER_AGENT", "curl/8.0"},
        {"HTTP_REFERER", "http://r.test/"},
        {"HTTP_PROXY_AUTHORIZATION", "Basic eDp5"},
        {"CONTENT_TYPE", "text/plain"},
        {"PATH", "/usr/bin"},
    };
    const Profile p(env, "");
    EXPECT_EQ(p.Keys("Accept"), (std::vector<std::string>{"text/html", "application/xhtml+xml", "*/*", "image/png"}));
    EXPECT_EQ(p.Get("Accept", "text/html"), "Yes");
    EXPECT_EQ(p.Get("Accept", "application/xhtml+xml"), "q=0.9");
    EXPECT_EQ(p.Get("Accept", "*/*"), "q=0.8");
    EXPECT_EQ(p.Keys("Extra Headers"),
              (std::vector<std::string>{"Accept-Language", "Cookie", "Host", "X-Forwarded-For"}));
    EXPECT_EQ(p.Get("Extra Headers", "Host"), "www.example.test:8080");
    EXPECT_EQ(p.Get("Extra Headers", "Cookie"), "a=1; b=2");
    EXPECT_EQ(p.Get("Extra Headers", "X-Forwarded-For"), "198.51.100.7");
}

TEST(WinCgiProfile, HeaderNamesFromVariables) {
    struct Case {
        const char* Variable;
        const char* Expected;
    } cases[] = {
        {"HTTP_X_FOO", "X-Foo"},         {"HTTP_HOST", "Host"},
        {"HTTP_CONTENT_MD5", "Content-Md5"}, {"HTTP_x_lower", "X-Lower"},
        {"HTTP_DNT", "Dnt"},             {"HTTP_", ""},
        {"HTTPX_FOO", ""},               {"REMOTE_ADDR", ""},
        {"HTTP_X[Y", ""},                {"HTTP_X=Y", ""},
        {"HTTP_X-Y", ""},                {"HTTP_X\r\nY", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HeaderNameFromVariable(c.Variable), c.Expected) << c.Variable;
}

// -------------------------------------------------------------------- forms

TEST(WinCgiForm, UrlDecoding) {
    struct Case {
        const char* In;
        std::string Out;
    } cases[] = {
        {"plain", "plain"},
        {"a+b", "a b"},
        {"%41%62%2b", "Ab+"},
        {"100%25", "100%"},
        {"%C3%A4%c3%b6", "\xC3\xA4\xC3\xB6"},
        {"%", "%"},
        {"%4", "%4"},
        {"x%4", "x%4"},
        {"%zz", "%zz"},
        {"%4g%41", "%4gA"},
        {"%%41", "%A"},
        {"%0D%0A", "\r\n"},
        {"%00", std::string(1, '\0')},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.In), c.Out) << c.In;
}

TEST(WinCgiForm, ContentTypeOfAForm) {
    EXPECT_TRUE(IsFormUrlEncoded("application/x-www-form-urlencoded"));
    EXPECT_TRUE(IsFormUrlEncoded("Application/X-WWW-Form-URLEncoded; charset=UTF-8"));
    EXPECT_TRUE(IsFormUrlEncoded("  application/x-www-form-urlencoded  "));
    EXPECT_FALSE(IsFormUrlEncoded("multipart/form-data; boundary=x"));
    EXPECT_FALSE(IsFormUrlEncoded("application/x-www-form-urlencodedx"));
    EXPECT_FALSE(IsFormUrlEncoded("text/plain"));
    EXPECT_FALSE(IsFormUrlEncoded(""));
}

// Where each field of a body lands, and the value the reader gets back.
TEST(WinCgiForm, PlacesOfFields) {
    const std::string v254(254, 'a');
    const std::string v255(255, 'b');
    struct Case {
        std::string Body;
        const char* Section;
        const char* Key;
        std::string Expected;
    } cases[] = {
        {"name=Anna", "Form Literal", "name", "Anna"},
        {"a=b+c%20d", "Form Literal", "a", "b c d"},
        {"pct=100%25", "Form Literal", "pct", "100%"},
        {"bad=%zz%4", "Form Literal", "bad", "%zz%4"},
        {"e=", "Form Literal", "e", ""},
        {"flag", "Form Literal", "flag", ""},
        {"sp=+x+", "Form Literal", "sp", " x "},
        {"sq=%27x%27", "Form Literal", "sq", "'x'"},
        {"eq=a%3Db=c", "Form Literal", "eq", "a=b=c"},
        {"semi=%3Bnot+a+comment", "Form Literal", "semi", ";not a comment"},
        {"br=%5Bx%5D", "Form Literal", "br", "[x]"},
        {"utf=%C3%A4", "Form Literal", "utf", "\xC3\xA4"},
        {"first+name=Bo", "Form Literal", "first name", "Bo"},
        {"n%41me=x", "Form Literal", "nAme", "x"},
        {"v=" + v254, "Form Literal", "v", v254},
        {"v=" + v255, "Form External", "v", v255},
        {"q=say+%22hi%22", "Form External", "q", "say \"hi\""},
        {"ml=a%0D%0Ab", "Form External", "ml", "a\r\nb"},
        {"tab=a%09b", "Form External", "tab", "a\tb"},
        {"del=a%7Fb", "Form External", "del", "a\x7F" "b"},
        {"nul=a%00b", "Form External", "nul", std::string("a\0b", 3)},
        {"lf=%0A", "Form External", "lf", "\n"},
        {"big=" + std::string(65536, 'c'), "Form External", "big", std::string(65536, 'c')},
    };
    for (const Case& c : cases) {
        const Profile p(PostEnv(c.Body), c.Body);
        const std::string got = std::string(c.Section) == "Form External" ? p.External(c.Key) : p.Get(c.Section, c.Key);
        EXPECT_EQ(got, c.Expected) << c.Body.substr(0, 40);
        for (const char* other : {"Form Literal", "Form External", "Form Huge"}) {
            if (std::string(other) != c.Section) {
                EXPECT_EQ(p.Get(other, c.Key), kMissing) << c.Body.substr(0, 40) << " in " << other;
            }
        }
    }
}

TEST(WinCgiForm, HugeValuesPointIntoTheContentFile) {
    const std::string raw(65537, 'h');
    const std::string encoded = "x%41y" + std::string(65536, '+');  // 65541 raw bytes, not decoded
    const std::string body = "small=1&huge=" + raw + "&enc=" + encoded + "&tail=2";
    const Profile p(PostEnv(body), body);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"huge", raw}, {"enc", encoded}}) {
        const std::string ref = p.Get("Form Huge", key);
        const std::size_t blank = ref.find(' ');
        ASSERT_NE(blank, std::string::npos) << ref;
        const std::size_t offset = std::stoul(ref.substr(0, blank));
        const std::size_t length = std::stoul(ref.substr(blank + 1));
        EXPECT_EQ(length, value.size()) << key;
        EXPECT_EQ(body.substr(offset, length), value) << key;
    }
    EXPECT_EQ(p.Get("Form Literal", "small"), "1");
    EXPECT_EQ(p.Get("Form Literal", "tail"), "2");
    EXPECT_EQ(p.Get("Form Literal", "huge"), kMissing);
    EXPECT_EQ(p.Get("Form External", "huge"), kMissing);
    EXPECT_TRUE(p.Plan.Externals.empty());
}

TEST(WinCgiForm, RepeatedNamesGetSuffixes) {
    struct Case {
        const char* Body;
        std::vector<std::string> Literal;  // key=value lines of [Form Literal]
    } cases[] = {
        {"color=red&color=blue&color=green", {"color=red", "color_1=blue", "color_2=green"}},
        {"C=x&c=y", {"C=x", "c_1=y"}},  // the reader compares names without case
        {"a=1&a_1=2&a=3", {"a=1", "a_1=2", "a_2=3"}},
        {"a=1&a=2&a_1=3", {"a=1", "a_1=2", "a_1_1=3"}},
        {"x=1&&y=2&", {"x=1", "y=2"}},
    };
    for (const Case& c : cases) {
        const Profile p(PostEnv(c.Body), c.Body);
        std::vector<std::string> lines;
        for (const std::string& k : p.Keys("Form Literal")) lines.push_back(k + "=" + p.Get("Form Literal", k));
        EXPECT_EQ(lines, c.Literal) << c.Body;
    }
    // The count goes across the sections: the second value is external.
    const std::string body = "t=short&t=%22quoted%22&t=third";
    const Profile p(PostEnv(body), body);
    EXPECT_EQ(p.Get("Form Literal", "t"), "short");
    EXPECT_EQ(p.External("t_1"), "\"quoted\"");
    EXPECT_EQ(p.Get("Form Literal", "t_2"), "third");
}

TEST(WinCgiForm, OnlyAnUrlEncodedBodyIsDecoded) {
    // A query string stays in "Query String" only.
    Environment get = {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "a=1&b=2"}};
    const Profile g(get, "");
    EXPECT_TRUE(g.Keys("Form Literal").empty());
    EXPECT_EQ(g.Get("CGI", "Query String"), "a=1&b=2");

    // A multipart body is only the content file.
    const std::string multipart = "--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XX--\r\n";
    const Profile m(PostEnv(multipart, "multipart/form-data; boundary=XX"), multipart);
    for (const char* s : {"Form Literal", "Form External", "Form Huge"}) EXPECT_TRUE(m.Keys(s).empty()) << s;
    EXPECT_EQ(m.Get("CGI", "Content Length"), std::to_string(multipart.size()));
    EXPECT_EQ(m.Get("CGI", "Content Type"), "multipart/form-data; boundary=XX");

    // With a charset parameter the body is still a form.
    const Profile c(PostEnv("k=v", "application/x-www-form-urlencoded; charset=UTF-8"), "k=v");
    EXPECT_EQ(c.Get("Form Literal", "k"), "v");
}

TEST(WinCgiForm, TooManyFields) {
    std::string body;
    for (std::size_t i = 0; i < kMaxFormFields; ++i) body += "f=1&";
    EXPECT_FALSE(DecodeForm(body).TooManyFields);
    EXPECT_EQ(DecodeForm(body).Entries.size(), kMaxFormFields);
    body += "one=more";
    const FormResult r = DecodeForm(body);
    EXPECT_TRUE(r.TooManyFields);
    EXPECT_TRUE(r.Entries.empty());
    EXPECT_TRUE(BuildProfile(PostEnv(body), body, kDir, 0).TooManyFields);
}

// ---------------------------------------------------------------- injection

TEST(WinCgiInjection, FieldNamesThatWouldBreakTheProfileAreDropped) {
    const char* names[] = {
        "a%0D%0A%5BSystem%5D%0D%0AOutput+File%3D%2Fetc%2Fpasswd",  // CR LF, [section], key=
        "x%5D", "%5Bx", "a%3Db", "%3Bcomment", "%23hash", "+lead", "trail+", "tab%09", "%00", "", "%7F",
    };
    for (const char* name : names) {
        const std::string body = std::string(name) + "=evil&ok=1";
        const Profile p(PostEnv(body), body);
        EXPECT_EQ(p.Keys("Form Literal"), std::vector<std::string>{"ok"}) << name;
        EXPECT_TRUE(p.Keys("Form External").empty()) << name;
        EXPECT_EQ(p.Get("System", "Output File"), kDir + "/response.out") << name;
        EXPECT_EQ(p.Sections().size(), 7u) << name;
        EXPECT_FALSE(p.Plan.Notes.empty()) << name;
    }
}

TEST(WinCgiInjection, OverlongFieldNamesAreDropped) {
    const std::string atLimit(kMaxFieldName, 'n');
    const std::string body = atLimit + "=1&" + atLimit + "x=2&ok=3";
    const Profile p(PostEnv(body), body);
    EXPECT_EQ(p.Keys("Form Literal"), (std::vector<std::string>{atLimit, "ok"}));
    EXPECT_EQ(p.Plan.Notes.size(), 1u);
}

TEST(WinCgiInjection, ValuesCannotOpenLinesOrSections) {
    // A line break in a form value sends it to a file of its own.
    const std::string body = "v=x%0D%0A%5BSystem%5D%0D%0AOutput+File%3D%2Fetc%2Fpasswd&w=1";
    const Profile p(PostEnv(body), body);
    EXPECT_EQ(p.Get("System", "Output File"), kDir + "/response.out");
    EXPECT_EQ(p.External("v"), "x\r\n[System]\r\nOutput File=/etc/passwd");
    EXPECT_EQ(p.Get("Form Literal", "w"), "1");

    // Variables holding line breaks (a server that passed them through) are
    // flattened; quotes and blanks at the ends survive the reader.
    const Environment env = {
        {"QUERY_STRING", "a\r\n[Form Literal]\r\ninjected=1"},
        {"HTTP_X_EVIL", "v\n[System]\nDebug Mode=Yes"},
        {"HTTP_USER_AGENT", " padded agent "},
        {"HTTP_REFERER", "\"quoted\""},
        {"PATH_INFO", "'single'"},
    };
    const Profile q(env, "");
    EXPECT_EQ(q.Get("CGI", "Query String"), "a  [Form Literal]  injected=1");
    EXPECT_EQ(q.Get("Extra Headers", "X-Evil"), "v [System] Debug Mode=Yes");
    EXPECT_EQ(q.Get("System", "Debug Mode"), "No");
    EXPECT_TRUE(q.Keys("Form Literal").empty());
    EXPECT_EQ(q.Get("CGI", "User Agent"), " padded agent ");
    EXPECT_EQ(q.Get("CGI", "Referer"), "\"quoted\"");
    EXPECT_EQ(q.Get("CGI", "Logical Path"), "'single'");
}

TEST(WinCgiInjection, AcceptTypesWithProfileSyntaxAreDropped) {
    const Profile p({{"HTTP_ACCEPT", "text/html, [x]/y, a=b/c, ;q=1, ;comment/x, text/plain"}}, "");
    EXPECT_EQ(p.Keys("Accept"), (std::vector<std::string>{"text/html", "text/plain"}));
}

TEST(WinCgiInjection, SafeKeysAndQuotedValues) {
    struct KeyCase {
        std::string Name;
        bool Safe;
    } keys[] = {
        {"name", true}, {"first name", true}, {"a-b_c.d", true}, {"\xC3\xA4", true}, {"x;y", true},
        {"", false}, {"a=b", false}, {"[a", false}, {"a]", false}, {";a", false}, {"#a", false},
        {" a", false}, {"a ", false}, {"a\rb", false}, {"a\nb", false}, {std::string("a\0b", 3), false},
    };
    for (const KeyCase& k : keys) EXPECT_EQ(IsSafeIniKey(k.Name), k.Safe) << k.Name;

    // Whatever the value, the reader gets it back (line breaks become blanks).
    const std::string values[] = {"plain", " lead", "trail\t", "\"both\"", "'both'", "\"left", "a\"b\"c",
                                  "", " ", "x=y", "[s]", ";c", "\"", "''"};
    for (const std::string& v : values) {
        vcl::TMemIniFile ini("/nonexistent/wincgi/v.ini");
        ini.SetText("[S]\r\nk=" + IniValue(v) + "\r\n");
        EXPECT_EQ(ini.ReadString("S", "k", kMissing), v) << "[" << v << "]";
    }
    EXPECT_EQ(IniValue("a\r\nb"), "a  b");
}

// -------------------------------------------------------------------- config

TEST(WinCgiConfig, LimitsFromTheEnvironment) {
    struct Case {
        Environment Env;
        std::uint64_t MaxBody;
        double Timeout;
        std::size_t Warnings;
    } cases[] = {
        {{}, kDefaultMaxBody, kDefaultTimeoutSeconds, 0},
        {{{"CORVANE_WINCGI_MAX_BODY", "1024"}, {"CORVANE_WINCGI_TIMEOUT", "2.5"}}, 1024, 2.5, 0},
        {{{"CORVANE_WINCGI_MAX_BODY", "0"}}, 0, kDefaultTimeoutSeconds, 0},
        {{{"CORVANE_WINCGI_MAX_BODY", "10k"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_MAX_BODY", "-1"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_MAX_BODY", ""}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_MAX_BODY", "99999999999999999999999"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_MAX_BODY", "2147483648"}}, 1024ull * 1024 * 1024, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "0"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "-3"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "abc"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "5s"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "nan"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "inf"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "0x10"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "86401"}}, kDefaultMaxBody, kDefaultTimeoutSeconds, 1},
        {{{"CORVANE_WINCGI_TIMEOUT", "86400"}}, kDefaultMaxBody, 86400.0, 0},
    };
    for (const Case& c : cases) {
        const Config cfg = ReadConfig(c.Env);
        const std::string label = c.Env.empty() ? "(none)" : c.Env.begin()->second;
        EXPECT_EQ(cfg.MaxBody, c.MaxBody) << label;
        EXPECT_EQ(cfg.TimeoutSeconds, c.Timeout) << label;
        EXPECT_EQ(cfg.Warnings.size(), c.Warnings) << label;
    }
}

// TempDir.h - a temporary folder below CORVANE_TEST_TMP that is removed
// with everything in it when the test ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace corvane_test {

class TTempDir {
public:
    explicit TTempDir(const std::string& Prefix = "tmp") {
        std::string base = "/tmp";
        if (const char* t = std::getenv("CORVANE_TEST_TMP"); t && *t) base = t;
        std::filesystem::create_directories(base);
        std::string templ = base + "/" + Prefix + "-XXXXXX";
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed in " + base);
        FPath = templ;
    }
    ~TTempDir() {
        std::error_code ec;
        // Folders made read-only by a test must be writable again to be emptied.
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return FPath; }
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

    // Writes a file (creating its folders) and returns its path.
    std::string Write(const std::string& Name, const std::string& Content) const {
        const std::string p = FPath + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << Content;
        return p;
    }
    std::string Make(const std::string& Name) const {
        const std::string p = FPath + "/" + Name;
        std::filesystem::create_directories(p);
        return p;
    }

private:
    std::string FPath;
};

inline std::string ReadAll(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace corvane_test

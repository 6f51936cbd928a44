// The gallery's sections: which maker's pictures go on which page.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "Gallery.h"

namespace gallery {

namespace {

struct TEntry {
    std::string Page;
    int Order;
    size_t Seq;
    TPictureMaker Maker;
};

std::vector<TEntry>& Sections() {
    static std::vector<TEntry> all;
    return all;
}

}  // namespace

TSection::TSection(const char* Page, int Order, TPictureMaker Maker) {
    Sections().push_back(TEntry{Page, Order, Sections().size(), Maker});
}

std::vector<TPicture> PicturesOf(const std::string& Page, const std::filesystem::path& Dir) {
    std::vector<TEntry> mine;
    for (const TEntry& e : Sections())
        if (e.Page == Page) mine.push_back(e);
    std::sort(mine.begin(), mine.end(),
              [](const TEntry& a, const TEntry& b) { return a.Order != b.Order ? a.Order < b.Order : a.Seq < b.Seq; });
    std::vector<TPicture> out;
    for (const TEntry& e : mine) {
        try {
            for (TPicture& p : e.Maker(Dir)) out.push_back(std::move(p));
        } catch (const std::exception& ex) {
            // One broken section must not cost the rest of the page.
            std::fprintf(stderr, "corvane-gallery: a section of %s failed: %s\n", Page.c_str(), ex.what());
        }
    }
    return out;
}

}  // namespace gallery

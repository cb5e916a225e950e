#include "tools/tool_files.h"

#include "log/debug_log.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

// Reads a file a chunk at a time, so that a large or hostile file costs no more than its chunk.
class CharReader {
  public:
    explicit CharReader(plat::File& file) : file_(file) {}
    int Peek() {
        if (pos_ == len_ && !Fill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int Get() {
        const int ch = Peek();
        if (ch >= 0)
            ++pos_;
        return ch;
    }

  private:
    bool Fill() {
        const long n = file_.Read(buffer_, sizeof buffer_);
        pos_ = 0;
        len_ = n > 0 ? static_cast<size_t>(n) : 0;
        return len_ > 0;
    }
    plat::File& file_;
    char buffer_[4096];
    size_t pos_ = 0, len_ = 0;
};

bool IsSpace(int ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

void SkipSpace(CharReader& in) {
    while (IsSpace(in.Peek()))
        in.Get();
}

// One "%s" conversion: false at the end of the input, the target then unchanged.
bool ReadWord(CharReader& in, std::string& word) {
    SkipSpace(in);
    if (in.Peek() < 0)
        return false;
    word.clear();
    for (int ch = in.Peek(); ch >= 0 && !IsSpace(ch); ch = in.Peek()) {
        if (word.size() < kMaxLogWordBytes)
            word += static_cast<char>(ch);
        in.Get();
    }
    return true;
}

// One match of the pattern "%s = %s"; the words keep their values where the match stops early.
void ReadKeyValue(CharReader& in, std::string& first, std::string& second) {
    if (!ReadWord(in, first))
        return;
    SkipSpace(in);
    if (in.Peek() != '=')
        return;
    in.Get();
    ReadWord(in, second);
}

} // namespace

std::wstring ReadLogValue(const std::wstring& key, const std::wstring& fileName) {
    plat::File file = plat::File::OpenRead(fileName, plat::Share::Read);
    if (!file.IsOpen()) {
        ShowAndLog(L"Can't find log file");
        return L"";
    }
    const std::string wanted = plat::Narrow(key);
    CharReader in(file);
    std::string first, second;
    for (int reads = 0; reads <= 200; ++reads) {
        ReadKeyValue(in, first, second);
        if (first == wanted)
            return plat::Widen(second);
    }
    return L"0";
}

int FileHasLine(const std::string& fileName, const std::string& pattern) {
    plat::File file = plat::File::OpenRead(plat::Widen(fileName), plat::Share::Read);
    if (!file.IsOpen())
        return -2;
    CharReader in(file);
    int matches = 0;
    std::string piece;
    for (;;) {
        piece.clear();
        int ch = 0;
        while (piece.size() < kMaxLinePieceBytes && (ch = in.Get()) >= 0) {
            if (ch == '\r' && in.Peek() == '\n')
                continue; // read as text: CR LF is one line end
            piece += static_cast<char>(ch);
            if (ch == '\n')
                break;
        }
        if (piece.empty())
            break;
        if (piece.find(pattern) != std::string::npos)
            ++matches;
    }
    return matches > 0 ? 0 : -1;
}

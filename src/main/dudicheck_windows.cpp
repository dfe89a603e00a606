// dudicheck on Windows: the arguments as the system gives them, in UTF-16
// (wmain), so that a name outside the ANSI code page opens; the files through
// the wide Win32 calls; a console written as UTF-16 (WriteConsoleW), its
// preview coloured through the console's own attributes, never with escape
// sequences (a console may accept virtual-terminal processing without
// interpreting it), and its mode left as it was found. A file or a pipe gets
// the UTF-8 bytes. Its output files are replaced by the rule of the
// selector's own (platform/output_replacement.h).
#include <string>
#include <vector>

#include "checker/ansi_picture.h"
#include "checker/checker_program.h"
#include "platform/win32_names.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_directory.h"

namespace dudi {

namespace {

std::wstring wide(std::string_view utf8) {
    const std::u16string text = utf16Of(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string narrow(std::wstring_view text) {
    return utf8Of(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// The system's text for an error code, without its closing line end.
std::string errorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L'.' || message.back() == L' ')) {
        message.pop_back();
    }
    return message.empty() ? "Windows error " + std::to_string(code) : narrow(message);
}

// A handle closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (*this) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Opens the name for no access but a look at it; `noFollow` opens a link itself.
HANDLE openToLook(const std::string& path, bool noFollow) {
    return CreateFileW(
        wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr);
}

FileKind kindOfHandle(HANDLE handle) {
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            return FileKind::CharacterDevice;
        case FILE_TYPE_PIPE:
            return FileKind::Fifo;
        case FILE_TYPE_DISK:
            break;
        default:
            return FileKind::Other;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(handle, &information) == 0) {
        return FileKind::Other;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return FileKind::SymbolicLink;
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileKind::Directory;
    }
    return FileKind::Regular;
}

bool writeAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
        DWORD written = 0;
        if (WriteFile(handle, bytes.data(), size, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

class WindowsCheckerFiles : public CheckerFiles {
public:
    Read read(const std::string& path, std::size_t limit) override {
        Read result;
        const Handle file(CreateFileW(wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file) {
            const DWORD code = GetLastError();
            if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
                result.kind = FileKind::Missing;
            } else {
                result.error = errorText(code);
            }
            return result;
        }
        result.kind = kindOfHandle(file.get());
        if (result.kind != FileKind::Regular) {
            return result;
        }
        std::string bytes(limit, '\0');
        std::size_t got = 0;
        while (got < limit) {
            DWORD n = 0;
            const DWORD size = static_cast<DWORD>(std::min<std::size_t>(limit - got, 1 << 20));
            if (ReadFile(file.get(), bytes.data() + got, size, &n, nullptr) == 0) {
                result.error = errorText(GetLastError());
                return result;
            }
            if (n == 0) {
                break;
            }
            got += n;
        }
        bytes.resize(got);
        bytes.shrink_to_fit();
        result.bytes = std::move(bytes);
        return result;
    }

    FileKind kindOf(const std::string& path) override {
        const Handle file(openToLook(path, true));
        return file ? kindOfHandle(file.get()) : FileKind::Missing;
    }

    bool same(const std::string& a, const std::string& b) override {
        const Handle first(openToLook(a, false));
        const Handle second(openToLook(b, false));
        BY_HANDLE_FILE_INFORMATION one{};
        BY_HANDLE_FILE_INFORMATION other{};
        return first && second && GetFileInformationByHandle(first.get(), &one) != 0 &&
               GetFileInformationByHandle(second.get(), &other) != 0 &&
               one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
               one.nFileIndexHigh == other.nFileIndexHigh &&
               one.nFileIndexLow == other.nFileIndexLow;
    }

    bool replace(const std::string& path, std::string_view bytes, std::string& error) override {
        if (const unsigned long code = replaceHostFile(wide(path), bytes); code != 0) {
            error = errorText(code);
            return false;
        }
        return true;
    }
};

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetConsoleMode(handle, &mode) != 0;
}

// Standard output and error: a console as UTF-16, anything else as the bytes.
class WindowsOutputs : public ProgramOutput {
public:
    void text(std::string_view text) override { failed_ = !write(output_, text) || failed_; }

    // On a console in its own colours, row by row; elsewhere (asked for with
    // --color=always) as ANSI text.
    void colourPicture(const MenuPicture& picture) override {
        CONSOLE_SCREEN_BUFFER_INFO screen{};
        if (!isConsole(output_) || GetConsoleScreenBufferInfo(output_, &screen) == 0) {
            text(ansiPicture(picture));
            return;
        }
        const ColoursGivenBack colours(output_, screen.wAttributes);
        for (const std::vector<ColourRun>& runs : colourRuns(picture)) {
            for (const ColourRun& run : runs) {
                // The PC's attribute is the console's; its blink bit would be
                // a bright background there.
                SetConsoleTextAttribute(output_, run.attribute & 0x7F);
                text(run.text);
            }
            SetConsoleTextAttribute(output_, screen.wAttributes);
            // A row as wide as the console has taken the cursor to the next line already.
            CONSOLE_SCREEN_BUFFER_INFO after{};
            if (GetConsoleScreenBufferInfo(output_, &after) == 0 || after.dwCursorPosition.X != 0) {
                text("\n");
            }
        }
    }

    void error(std::string_view text) override { write(error_, text); }
    bool failed() const override { return failed_; }

private:
    // The console's colours as they were, whatever happens while the picture is drawn.
    class ColoursGivenBack {
    public:
        ColoursGivenBack(HANDLE console, WORD attributes)
            : console_(console), attributes_(attributes) {}
        ~ColoursGivenBack() { SetConsoleTextAttribute(console_, attributes_); }
        ColoursGivenBack(const ColoursGivenBack&) = delete;
        ColoursGivenBack& operator=(const ColoursGivenBack&) = delete;

    private:
        HANDLE console_;
        WORD attributes_;
    };

    static bool write(HANDLE handle, std::string_view text) {
        if (text.empty()) {
            return true;
        }
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        if (!isConsole(handle)) {
            return writeAll(handle, text);
        }
        const std::wstring units = wide(text);
        std::wstring_view rest = units;
        while (!rest.empty()) {
            const DWORD size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            DWORD written = 0;
            if (WriteConsoleW(handle, rest.data(), size, &written, nullptr) == 0 || written == 0) {
                return false;
            }
            rest.remove_prefix(written);
        }
        return true;
    }

    HANDLE output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE error_ = GetStdHandle(STD_ERROR_HANDLE);
    bool failed_ = false;
};

}  // namespace

}  // namespace dudi

int wmain(int argc, wchar_t** argv) {
    using namespace dudi;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(narrow(argv[i]));
    }
    WindowsCheckerFiles files;
    WindowsOutputs output;
    return runCheckerProgram(arguments, files, output, isConsole(GetStdHandle(STD_OUTPUT_HANDLE)));
}

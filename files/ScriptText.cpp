#include "ScriptText.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/convauto.h>
#include <wx/ffile.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace {

bool Fail(wxString* reason, const wxString& why) {
    if (reason) {
        *reason = why;
    }
    return false;
}

bool FailWithError(wxString* reason, const wxString& what, int error) {
    return Fail(reason, wxString::Format("%s (%s)", what, wxSysErrorMsgStr(error)));
}

// A file holding nothing but a byte-order mark decodes to an empty text; any other file that
// decodes to nothing failed to decode.
bool IsOnlyByteOrderMark(FILE* fp, off_t size) {
    if (size > 4 || fseek(fp, 0, SEEK_SET) != 0) {
        return false;
    }
    char head[4] = {};
    const size_t got = fread(head, 1, sizeof head, fp);
    size_t bomLength = 0;
    wxConvAuto::GetBOMChars(wxConvAuto::DetectBOM(head, got), &bomLength);
    return got == static_cast<size_t>(size) && bomLength == got;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the file that is really written; that file need not exist yet.
bool ResolveLinks(std::string* path, wxString* reason) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link;
        if (lstat(path->c_str(), &link) != 0) {
            if (errno == ENOENT) {
                return true;
            }
            return FailWithError(reason, _("the file cannot be reached"), errno);
        }
        if (!S_ISLNK(link.st_mode)) {
            return true;
        }
        std::string target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 4096) + 1, '\0');
        const ssize_t length = readlink(path->c_str(), &target[0], target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            return FailWithError(reason, _("the link cannot be followed"),
                                 length < 0 ? errno : ENAMETOOLONG);
        }
        target.resize(static_cast<size_t>(length));
        *path = target[0] == '/' ? target : FolderOf(*path) + "/" + target;
    }
    return FailWithError(reason, _("the link cannot be followed"), ELOOP);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// A fresh file beside `target`, created with the permissions a new file gets here (the
// process's umask and the folder's default rules apply).
int CreateTemporary(const std::string& target, std::string* temporary) {
    static std::mt19937 gen{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem;
        for (int i = 0; i < 6; ++i) {
            name += kLetters[gen() % (sizeof kLetters - 1)];
        }
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            *temporary = name;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

wxString NormaliseLineEnds(const wxString& text) {
    wxString result = text;
    result.Replace("\r\n", "\n");
    result.Replace("\r", "\n");
    return result;
}

bool ReadScriptFile(const wxString& path, wxString* text, wxString* reason) {
    // The toolkit's file class reports its failures in log boxes; the caller tells the user.
    wxLogNull quiet;
    const wxCharBuffer name = path.fn_str();
    if (path.empty() || !name.data() || name.length() == 0) {
        return FailWithError(reason, _("it cannot be opened"), ENOENT);
    }
    struct stat info;
    if (stat(name.data(), &info) != 0) {
        return FailWithError(reason, _("it cannot be opened"), errno);
    }
    // A folder, a pipe or a device is no script: reading one could block or never end.
    if (!S_ISREG(info.st_mode)) {
        return Fail(reason, _("it is not a regular file"));
    }
    FILE* fp = fopen(name.data(), "r");
    if (!fp) {
        return FailWithError(reason, _("it cannot be opened"), errno);
    }
    wxFFile file;
    file.Attach(fp, path);

    // Latin-1 as the fallback maps every byte to a character: a file that is not UTF-8 loads
    // with nothing dropped, whatever the C library's locale says.
    wxString decoded;
    errno = 0;
    if (!file.ReadAll(&decoded, wxConvAuto(wxFONTENCODING_ISO8859_1))) {
        return FailWithError(reason, _("it cannot be read"), errno ? errno : EIO);
    }
    if (decoded.empty() && info.st_size > 0 && !IsOnlyByteOrderMark(fp, info.st_size)) {
        return Fail(reason, _("its text cannot be decoded"));
    }
    // The native text control shows nothing at all of a text that holds a NUL, and saving
    // what it shows would destroy the file.
    if (decoded.find(wxUniChar(0)) != wxString::npos) {
        return Fail(reason, _("it holds a NUL character, which the script editor cannot show"));
    }
    *text = NormaliseLineEnds(decoded);
    return true;
}

bool WriteScriptFile(const wxString& path, const wxString& text, wxString* reason) {
    size_t byteCount = 0;
    const wxCharBuffer bytes = wxConvUTF8.cWC2MB(text.wc_str(), text.length(), &byteCount);
    if (byteCount == wxCONV_FAILED || (!text.empty() && !bytes.data())) {
        return Fail(reason, _("the text cannot be written as UTF-8"));
    }
    const wxCharBuffer name = path.fn_str();
    if (path.empty() || !name.data() || name.length() == 0) {
        return FailWithError(reason, _("the file cannot be created"), ENOENT);
    }

    std::string target(name.data(), name.length());
    if (!ResolveLinks(&target, reason)) {
        return false;
    }
    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            return Fail(reason, _("the target is not a regular file"));
        }
        // Renaming needs only the folder's permission; a file the user may not write keeps
        // its protection.
        if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return FailWithError(reason, _("the file cannot be written"), errno);
        }
    }

    std::string temporary;
    const int fd = CreateTemporary(target, &temporary);
    if (fd < 0) {
        return FailWithError(reason, _("the file cannot be created"), errno);
    }
    auto abandon = [&](const wxString& what, int error) {
        close(fd);
        unlink(temporary.c_str());
        return FailWithError(reason, what, error);
    };
    if (exists) {
        // Keep owner and group where the system allows it, then the mode (a change of owner
        // may clear the set-id bits).
        if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
            fchown(fd, old.st_uid, old.st_gid) != 0) {
            (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) {
            return abandon(_("the permissions cannot be kept"), errno);
        }
    }
    if (!WriteAll(fd, bytes.data(), byteCount)) {
        return abandon(_("the file cannot be written"), errno);
    }
    if (fsync(fd) != 0) {
        return abandon(_("the file cannot be written"), errno);
    }
    if (close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return FailWithError(reason, _("the file cannot be written"), error);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return FailWithError(reason, _("the file cannot be replaced"), error);
    }
    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)fsync(folder);
        close(folder);
    }
    return true;
}

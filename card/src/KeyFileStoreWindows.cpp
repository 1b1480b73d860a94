// clang-format off
#include <windows.h>
#include <dpapi.h>
// clang-format on

#include <fstream>
#include <iterator>

#include "KeyFileStore.h"
#include "card/KeyFile.h"
#include "platform/Utf8Path.h"

namespace kx::key_file_store {

namespace {

// What a file protected with DPAPI begins with; the protected blob follows.
constexpr std::string_view kProtectedMagic = "KXKEYS-DPAPI 1\n";

// Reads the file whole in binary mode, so line endings and the protected blob are kept byte for
// byte.
std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw KeyFileError("cannot open key file '" + PathToUtf8(file) + "'");
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw KeyFileError("cannot read key file '" + PathToUtf8(file) + "'");
    }
    return bytes;
}

bool IsProtected(std::string_view bytes) {
    return bytes.starts_with(kProtectedMagic);
}

// Points the blob at the view's bytes without copying; the view must outlive each use of the blob.
DATA_BLOB BlobOf(std::string_view bytes) {
    return DATA_BLOB{static_cast<DWORD>(bytes.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Copies the bytes DPAPI allocated, zeroes them and frees them with LocalFree, leaving only the
// returned copy.
std::string TakeBlob(DATA_BLOB& blob) {
    std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

std::string Protected(std::string_view text, const std::filesystem::path& file) {
    DATA_BLOB in = BlobOf(text);
    DATA_BLOB out{};
    // Local-machine protection lets any user of this machine unprotect the file but no other
    // machine; UI_FORBIDDEN keeps DPAPI from prompting.
    if (!CryptProtectData(&in, L"KXKEYS", nullptr, nullptr, nullptr,
                          CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        throw KeyFileError("DPAPI could not protect key file '" + PathToUtf8(file) + "'");
    }
    return std::string(kProtectedMagic) + TakeBlob(out);
}

}  // namespace

std::string Read(const std::filesystem::path& file) {
    const std::string bytes = ReadBytes(file);
    // A file without the magic prefix is returned unchanged, as plain text.
    if (!IsProtected(bytes)) {
        return bytes;
    }
    DATA_BLOB in = BlobOf(std::string_view(bytes).substr(kProtectedMagic.size()));
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        throw KeyFileError("key file '" + PathToUtf8(file) +
                           "' was protected on another machine: install it again from the copy "
                           "kept offline");
    }
    // The plain text is returned; the DPAPI buffer is zeroed and freed by TakeBlob.
    return TakeBlob(out);
}

void Write(const std::filesystem::path& file, std::string_view text) {
    std::error_code error;
    // The new text keeps the protection state of the file it replaces; a missing file, or one
    // whose existence cannot be checked, is written plain.
    const bool wasProtected = std::filesystem::exists(file, error) && IsProtected(ReadBytes(file));
    WriteOwnerOnly(file, wasProtected ? Protected(text, file) : std::string(text));
}

void ProtectForMachine(const std::filesystem::path& file) {
    const std::string bytes = ReadBytes(file);
    // A file that is already protected is left as it is, so calling this twice is harmless.
    if (IsProtected(bytes)) {
        return;
    }
    WriteOwnerOnly(file, Protected(bytes, file));
}

}  // namespace kx::key_file_store

/*
 * Maps a reader folder to the card file that names the dump lying on the simulated reader, and to
 * an optional trace file. PlaceCard writes the dump's absolute path and a clock stamp as two
 * lines. CardOnReader reads them back as a Presentation, and RemoveCard deletes the file to take
 * the card away.
 */
#include "simreader/ReaderFolder.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/DurableFile.h"
#include "platform/Utf8Path.h"

namespace kx::sim {

ReaderFolder ReaderFolder::OfInstallation(const std::filesystem::path& installation) {
    return ReaderFolder(installation / "LibaryDir" / "SimReader");
}

std::optional<Presentation> ReaderFolder::CardOnReader() const {
    std::ifstream in(CardFile(), std::ios::binary);
    std::string dump;
    // A missing file, an empty file or an empty first line all mean no card is on the reader.
    if (!in || !std::getline(in, dump) || dump.empty()) {
        return std::nullopt;
    }
    std::string stamp;
    // The stamp line may be missing; the stamp is then empty and the card still counts as present.
    std::getline(in, stamp);
    return Presentation{PathFromUtf8(dump), stamp};
}

void ReaderFolder::PlaceCard(const std::filesystem::path& dump) const {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    // Nanoseconds of the wall clock: two placings never share a stamp, even across programs.
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    // The path is made absolute and normalized so the stored text does not depend on the caller's
    // working folder.
    const std::string text = PathToUtf8(std::filesystem::absolute(dump).lexically_normal()) + "\n" +
                             std::to_string(stamp) + "\n";
    if (ReplaceFileDurably(CardFile(), text)) {
        throw std::runtime_error("cannot write the reader state in " + PathToUtf8(folder_));
    }
}

bool ReaderFolder::RemoveCard() const {
    std::error_code error;
    // True only when a card file was removed; a missing file or a failed removal both give false,
    // and the error is not reported.
    return std::filesystem::remove(CardFile(), error);
}

void ReaderFolder::AppendTraceLine(std::string_view line) const {
    std::error_code error;
    // Tracing is switched on by the trace file's existence: without it nothing is written and the
    // file is not created here.
    if (!std::filesystem::exists(TraceFile(), error)) {
        return;
    }
    std::ofstream out(TraceFile(), std::ios::binary | std::ios::app);
    out << line << '\n';
}

}  // namespace kx::sim

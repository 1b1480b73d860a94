/*
 * Saves strips of receipt pictures as PNG files, numbering jobs on after the highest job number
 * already in the folder so that a new run continues the sequence instead of reusing earlier names.
 * The constructor scans the folder once and keeps that number; Save adds it to the strip's job
 * number.
 */
#include "captureprinter/PictureFolder.h"

#include <QString>
#include <cstdio>
#include <regex>

#include "platform/Utf8Path.h"

namespace kx {

PictureFolder::PictureFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    // At most nine digits keeps stoi within int; a strip suffix is accepted too, so job-0007.png
    // and job-0007-2.png both count as 7, and job 1 of this run becomes job-0008.png.
    static const std::regex kJobPicture(R"(job-(\d{1,9})(-\d+)?\.png)");
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        std::smatch match;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, match, kJobPicture)) {
            jobsBefore_ = std::max(jobsBefore_, std::stoi(match[1].str()));
        }
    }
}

std::filesystem::path PictureFolder::Save(const ReceiptStrip& strip) const {
    char name[40];
    if (strip.strip == 1) {
        // %04d pads to four digits; larger numbers simply grow wider. Later strips of a job get
        // their strip number as a suffix.
        std::snprintf(name, sizeof name, "job-%04d.png", jobsBefore_ + strip.job);
    } else {
        std::snprintf(name, sizeof name, "job-%04d-%d.png", jobsBefore_ + strip.job, strip.strip);
    }
    const std::filesystem::path file = folder_ / name;
    if (!strip.image.save(QString::fromStdString(PathToUtf8(file)), "PNG")) {
        // An empty path tells the caller the write failed.
        return {};
    }
    return file;
}

}  // namespace kx

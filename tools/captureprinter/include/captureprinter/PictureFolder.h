#pragma once
// The folder the capture printer puts its job pictures in: job-0001.png, job-0002.png, ...,
// and job-0001-2.png for the second strip of a long job. Numbers go on after the pictures already
// there, so a new run keeps the pictures of earlier ones.

#include <filesystem>
#include <string>

#include "captureprinter/ReceiptRenderer.h"

namespace kx {

class PictureFolder {
  public:
    // Creates the folder when needed; throws std::filesystem::filesystem_error when it cannot.
    explicit PictureFolder(std::filesystem::path folder);

    // Writes the strip as PNG; the file's path, or empty when it could not be written.
    std::filesystem::path Save(const ReceiptStrip& strip) const;

  private:
    std::filesystem::path folder_;
    int jobsBefore_ = 0;  // the highest job number found in the folder
};

}  // namespace kx

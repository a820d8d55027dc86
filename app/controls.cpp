// Writes a camera's settings as a table.
#include "app/controls.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "capture/cameraPlatform.h"
#include "report/settingsTable.h"

namespace {

// Prints the rows that settingsTable makes as aligned text, each followed by its notes. It goes
// over the rows twice, since the widest cell of a column must be known before the first line is
// written.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

void writeSettingsTable(std::ostream& out, int deviceIndex, const CameraSettings& settings) {
    const SettingsTable table = settingsTable(settings);
    const std::vector<std::vector<std::string>>& rows = table.rows;
    const std::vector<std::vector<std::string>>& notes = table.notes;
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        // The last column is neither measured nor padded, so lines get no trailing blanks. No row
        // may have more cells than the first, which sizes `widths`.
        for (std::size_t column = 0; column + 1 < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    out << "Settings of camera " << deviceIndex << " as a program reaches them through "
        << backendNameOf(cameraApi()) << ", in the values it takes:" << std::endl;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line;
        for (std::size_t column = 0; column < rows[i].size(); ++column) {
            line += column + 1 < rows[i].size() ? padded(rows[i][column], widths[column] + 2)
                                                : rows[i][column];
        }
        out << line << std::endl;
        // Row 0 holds the headings and has no notes, so row i finds its own at i - 1.
        if (i == 0) continue;
        for (const std::string& note : notes[i - 1]) {
            out << std::string(widths[0] + 4, ' ') << note << std::endl;
        }
    }
}

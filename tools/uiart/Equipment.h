// The equipment page's pictures: the character figure of each sex, the
// equipment cell frame, the body-part placeholders and the worn pictures laid
// over the figure.
#pragma once

#include <string>

namespace uiart {

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawEquipment(const std::string& bin, const std::string& folder);

} // namespace uiart

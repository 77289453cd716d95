#pragma once

#include <QString>

#include <exception>

namespace zanvi {

// What the user reads when a server's key could not be had (also an invoice or a shown link):
// the backend's short codes by name, a transport failure by its kind, any other text as it is
// when short, else the generic line.
QString humanizeError(const std::exception& failure);

}  // namespace zanvi

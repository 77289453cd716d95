#pragma once

#include <QString>

namespace zanvi {

// The text in capitals, as the design sets its caps lines, except what came from outside and
// means something only as written: in each line, from the first word that holds a path
// separator ('/' or '\') to the last such word, the text stays as it was — a file's path, a
// link, the name of a folder with spaces in it.
QString capitalsKeepingPaths(const QString& text);

}  // namespace zanvi

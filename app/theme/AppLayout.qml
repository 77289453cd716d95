pragma Singleton
import QtQuick

// Whether a width counts as a wide window.
QtObject {
    function wide(width) { return width >= 760 }
}

pragma Singleton
import QtQml

// Sizes in the layout are given in device-independent pixels. Qt Quick fonts take points,
// which the program converts at 96 per inch (see RunGuiApplication).
QtObject {
    function pt(px: real): real {
        return px * 0.75
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Zanvi
import "../../theme"
import "../../qml"
import "../home"

// The window's permanent frame: a side column (wide) or a bottom bar (narrow) around the tab
// pages, the Ctrl/Meta shortcuts, and the edge glow over the home tab.
FocusScope {
    id: shell
    objectName: "mainShell"
    property bool active: true
    // Until the shell is laid out its width is 0: the window's width stands in, so the first
    // build is already in the right layout and nothing is laid out twice.
    readonly property bool wide: AppLayout.wide(width > 0 ? width : Window.width)
    readonly property ShellController controller: Presenters.shell(shell)
    readonly property HomePresenter presenter: Presenters.home(shell)
    // The navigation's tabs: side column (wide) or bottom bar (narrow).
    readonly property list<int> navTabs: wide ? NavState.sideTabs : NavState.barTabs
    readonly property bool connected: presenter.mode === HomePresenter.Connected
    focus: true

    function goPosition(position) {
        if (!active || position >= navTabs.length) return
        NavState.go(navTabs[position])
    }

    // The home screen shows with the focus on its main button; another tab gives its first
    // control the focus when it would otherwise be lost with the page left behind (a shortcut,
    // the server chip). Opened from the navigation, the focus stays on its item.
    function placeFocus() {
        if (!active) return
        if (pages.currentIndex === NavState.Home) {
            home.focusMain()
            return
        }
        const focused = Window.activeFocusItem
        const page = pages.pageAt(pages.currentIndex)
        if (page && (!focused || !focused.visible || focused === shell || focused === page))
            KeyFocus.enter(page)
    }

    // Again once the pages are built: a shell rebuilt for a new language opens on any tab.
    Component.onCompleted: {
        placeFocus()
        placeFocusLater.restart()
        firstFrame.start()
    }
    // The auto-connect check runs after the first frame.
    Timer {
        id: firstFrame
        interval: 0
        onTriggered: AppRoot.shellShown(shell.controller, shell)
    }

    // Only the navigation of the current layout is built; a switch builds the other. (Repeaters
    // of at most one: Qt 6.4's Loader refuses a bound component.)
    Item {
        id: side
        width: shell.wide ? 224 : 0
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        Repeater {
            model: shell.wide ? 1 : 0
            SideNav {
                anchors.fill: parent
                presenter: shell.presenter
                tabs: shell.navTabs
            }
        }
    }

    // The tab pages, one shown at a time.
    Item {
        id: pages
        objectName: "pages"
        anchors {
            left: shell.wide ? side.right : parent.left
            right: parent.right
            top: parent.top
            bottom: shell.wide ? parent.bottom : bar.top
        }
        // The page of the selected tab: each sits at its tab's value.
        readonly property int currentIndex: shell.wide ? NavState.index : NavState.narrowIndex
        // Once the new page is shown.
        onCurrentIndexChanged: placeFocusLater.restart()
        Timer { id: placeFocusLater; interval: 0; onTriggered: shell.placeFocus() }
        function pageAt(index) {
            return [home, servers, plans, settings, keys][index]
        }
        HomeScreen {
            id: home
            objectName: "page0"
            anchors.fill: parent
            visible: pages.currentIndex === NavState.Home
            presenter: shell.presenter
            wide: shell.wide
        }
        // The other tabs are built the first time they are shown, then kept; they are named by
        // file, so not even their types load before then: the window's first frame waits for
        // the home screen only.
        LazyPage {
            id: servers
            objectName: "page1"
            index: NavState.Servers
            page: "../servers/ServersScreen.qml"
        }
        LazyPage {
            id: plans
            objectName: "page2"
            index: NavState.Plans
            page: "../plans/SubscriptionScreen.qml"
        }
        LazyPage {
            id: settings
            objectName: "page3"
            index: NavState.Settings
            page: "../settings/SettingsScreen.qml"
        }
        LazyPage {
            id: keys
            objectName: "page4"
            index: NavState.Keys
            page: "../servers/KeysScreen.qml"
        }
        // A second after the home screen is up, the other tabs' files are compiled in the
        // background: the first opening of a tab then only builds its items. The components are
        // kept, so that the engine keeps what it compiled.
        property list<Component> prepared
        Timer {
            interval: 1000
            running: true
            onTriggered: {
                const prepared = []
                for (const page of [servers, keys, settings, plans])
                    prepared.push(Qt.createComponent(Qt.resolvedUrl(page.page), Component.Asynchronous))
                pages.prepared = prepared
            }
        }
    }

    // The bottom bar of a narrow window, named by file: a wide window does not even load it.
    Item {
        id: bar
        height: shell.wide ? 0 : 64
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        Loader {
            anchors.fill: parent
            active: !shell.wide
            Component.onCompleted: setSource(Qt.resolvedUrl("PosterNavBar.qml"), {
                objectName: "posterNavBar",
                tabs: Qt.binding(function() { return shell.navTabs }),
                tone: Qt.binding(function() { return shell.presenter.tone })
            })
        }
    }

    // Built only while shown: a hidden painted item would still draw a buffer the page's size.
    Repeater {
        model: NavState.index === NavState.Home && AppPrefs.edgeGlow ? 1 : 0
        EdgeGlow {
            id: glow
            objectName: "edgeGlow"
            anchors.fill: pages
            colour: Theme.cream
            originY: 0.8
            steady: shell.connected ? 0.35 + 0.65 * (1 - Math.cos(Math.PI * glow.breath)) / 2 : 0
            property real breath
            enabled: false
            Connections {
                target: shell.controller
                function onBurst() { burstAnimation.restart() }
            }
            NumberAnimation on burst {
                id: burstAnimation
                from: 0; to: 1; duration: 1200; running: false
            }
            // Paused while the window is minimised or hidden, it resumes mid-breath.
            readonly property bool breathing: breathAnimation.running && !breathAnimation.paused
            SequentialAnimation on breath {
                id: breathAnimation
                running: shell.connected
                paused: running && !home.shown
                loops: Animation.Infinite
                NumberAnimation { from: 0; to: 1; duration: 3200 }
                NumberAnimation { from: 1; to: 0; duration: 3200 }
            }
        }
    }

    component LazyPage: Loader {
        property int index
        property string page
        readonly property bool shown: pages.currentIndex === index
        anchors.fill: parent
        visible: shown
        onShownChanged: if (shown) build()
        Component.onCompleted: if (shown) build()
        function build() {
            if (source == "")
                setSource(Qt.resolvedUrl(page), { wide: Qt.binding(function() { return shell.wide }) })
        }
    }

    Repeater {
        model: 6
        Item {
            id: position
            required property int index
            Shortcut {
                sequences: ["Ctrl+" + (position.index + 1), "Meta+" + (position.index + 1)]
                enabled: shell.active && position.index < shell.navTabs.length
                onActivated: shell.goPosition(position.index)
            }
        }
    }
}

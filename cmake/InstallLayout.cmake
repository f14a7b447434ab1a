# Where `cmake --install` and the Debian package put things, laid out as Debian lays out a game:
# the game in games/ with its data in share/games/tinktink, the server as an ordinary program in
# bin/ with its content in share/tinktink-server. Every folder is relative to the prefix, and
# the programs find their data from their own folder, so an installed tree still works when it
# is moved (a package unpacked into a scratch root by `dpkg -x`).
include(GNUInstallDirs)
set(TINKTINK_INSTALL_GAMEDIR games CACHE STRING "Folder of the game's executable, under the prefix")
set(TINKTINK_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATADIR}/games/tinktink
    CACHE STRING "Folder of the game's resources, under the prefix")
set(TINKTINK_INSTALL_SERVERDATADIR ${CMAKE_INSTALL_DATADIR}/tinktink-server
    CACHE STRING "Folder of the server's default content, under the prefix")

# From an executable's folder to its data, as the program looks for it at run time.
file(RELATIVE_PATH TINKTINK_RESOURCES_FROM_EXE /p/${TINKTINK_INSTALL_GAMEDIR}
     /p/${TINKTINK_INSTALL_GAMEDATADIR}/Resources)
file(RELATIVE_PATH TINKTINK_SERVER_CONTENT_FROM_EXE /p/${CMAKE_INSTALL_BINDIR}
     /p/${TINKTINK_INSTALL_SERVERDATADIR}/content)

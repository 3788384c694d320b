// The texts of the built-in download-centre layouts: traditional, side-by-side
// and the new format.

#include <OxInstallCommonUtils/IFolderStruct.h>

// Holds three XML layouts of a download-centre cache tree as raw string constants. Each is a nest
// of Directory and File elements under a MEDIAROOT key, and the CacheDirectoryType and
// CacheFileType children tag the paths that play a given role. Levels get their names in three
// ways: from a fixed Name, from Key values through a formatString, or from the OSNAME variable
// paired with a pipe-separated checkValue list. GetDefaultDownloadCenterStruct in
// DefaultLayouts.cpp picks the text: traditional when sideBySide is false, otherwise the
// new-format text if newFormat is true, else the side-by-side one. The constants share no state
// and need no call order.
const char* const sm_DownloadCenterTraditional = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<UpdatePatches_CacheHierarchy>
    <FolderStruct>
        <Directory Key="MEDIAROOT">
            <CacheDirectoryType Type="MEDIA_ROOT"/>
            <Directory Name="OxMedia">
                <File Name="DVDInfo.txt">
                    <CacheFileType Type="DVDINFO_FILE"/>
                </File>
                <Directory Key="VERSION" formatString="%s.0.0">
                    <Directory Key="BUILD" formatString="BUILD%s">
                        <CacheDirectoryType Type="BUILD_ROOT"/>
                        <Directory Key="SPMAJOR|SPMINOR" formatString="SP%s%sDVD">
                            <Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows">
                                <CacheDirectoryType Type="DVD_ROOT"/>
                                <Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                </Directory>
                                <Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                </Directory>
                                <File Name="version.txt">
                                    <CacheFileType Type="VERSION_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="WinPackages.xml">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="BinaryInfo.xml">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="BinaryInfo.xml.description">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                            </Directory>
                            <Directory Name="Unix" Variable="OSNAME" checkValue="aix-ppc|aix-ppc-32|dwn-x86|fbsd-x86|fbsd-x8664|hp-ia64|linux-ppc64|linux-s390|linux-s390-31|linux-x86|linux-x8664|sol-sparc|sol-sparc-x86|sol-x86|sol-x8664|linux-ppc64-le|aix52-32|dwn-x8664|linux-arm64">
                                <CacheDirectoryType Type="DVD_ROOT"/>
                                <Directory Variable="OSNAME">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                    <File Name="BinaryInfo.xml">
                                        <CacheFileType Type="BINARY_INFO_FILE"/>
                                        <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                    </File>
                                    <File Name="BinaryInfo.xml.description">
                                        <CacheFileType Type="BINARY_INFO_FILE"/>
                                        <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                    </File>
                                </Directory>
                                <File Name="version">
                                    <CacheFileType Type="VERSION_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="pkg.xml">
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="pkg.xml.description">
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                    </Directory>
                </Directory>
            </Directory>
            <Directory Name="OxUpdates">
                <Directory Key="VERSION" formatString="%s.0.0">
                    <Directory Key="BUILD" formatString="BUILD%s">
                        <File Name="HotfixConfiguration.xml">
                            <CacheFileType Type="LOOSEUPDATES_CONFIG_FILE"/>
                        </File>
                        <Directory Variable="OSNAME">
                            <CacheDirectoryType Type="LOOSEUPDATES_INSTALLER_ROOT"/>
                            <Directory Name="Updates">
                                <CacheDirectoryType Type="LOOSEUPDATES_ROOT"/>
                            </Directory>
                            <File Name="PatchInstaller.exe">
                                <CacheFileType Type="LOOSEUPDATES_INSTALLER_FILE"/>
                            </File>
                        </Directory>
                        <Directory Key="SPMAJOR|SPMINOR" formatString="SP%s%s">
                            <File Name="HotfixConfiguration.xml">
                                <CacheFileType Type="HOTFIXES_CONFIG_FILE"/>
                            </File>
                            <File Name="CUConfiguration.xml">
                                <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_XML_FILE"/>
                            </File>
                            <Directory Variable="OSNAME">
                                <CacheDirectoryType Type="HOTFIXES_INSTALLER_ROOT"/>
                                <Directory Name="Updates">
                                    <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                </Directory>
                                <Directory Name="CumulativeUpdatePacks">
                                    <Directory Key="CUNUMBER" formatString="CU%s">
                                        <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                        <Directory Name="Config">
                                            <File Name="CumulativeUpdatePackInstallMap.xml">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                            </File>
                                        </Directory>
                                    </Directory>
                                </Directory>
                                <File Name="PatchInstaller.exe">
                                    <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                    </Directory>
                </Directory>
                <File Name="SPInfo.txt">
                    <CacheFileType Type="DVDINFO_FILE"/>
                </File>
            </Directory>
        </Directory>
    </FolderStruct>
</UpdatePatches_CacheHierarchy>
)XML";

// Side-by-side variant, returned by GetDefaultDownloadCenterStruct when sideBySide is true and
// newFormat is false. It drops DVDInfo.txt and SPInfo.txt, so no path here is tagged DVDINFO_FILE.
// Its media service-pack folder takes four keys, SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID, with
// SP%s%s_%s_R%s: four placeholders for four keys. Taking the keys in order, SPMAJOR 1, SPMINOR 2,
// TRANSACTIONID 7 and REVISIONID 3 give SP12_7_R3.
const char* const sm_DownloadCenterSideBySide = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<UpdatePatches_CacheHierarchy>
    <FolderStruct>
        <Directory Key="MEDIAROOT">
            <CacheDirectoryType Type="MEDIA_ROOT"/>
            <Directory Name="OxMedia">
                <Directory Key="VERSION" formatString="%s.0.0">
                    <Directory Key="BUILD" formatString="BUILD%s">
                        <CacheDirectoryType Type="BUILD_ROOT"/>
                        <Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s">
                            <Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows">
                                <CacheDirectoryType Type="DVD_ROOT"/>
                                <Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                </Directory>
                                <Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                </Directory>
                                <File Name="version.txt">
                                    <CacheFileType Type="VERSION_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="WinPackages.xml">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="BinaryInfo.xml">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="BinaryInfo.xml.description">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                            </Directory>
                            <Directory Name="Unix" Variable="OSNAME" checkValue="aix-ppc|aix-ppc-32|dwn-x86|fbsd-x86|fbsd-x8664|hp-ia64|linux-ppc64|linux-s390|linux-s390-31|linux-x86|linux-x8664|sol-sparc|sol-sparc-x86|sol-x86|sol-x8664|linux-ppc64-le|aix52-32|dwn-x8664|linux-arm64">
                                <CacheDirectoryType Type="DVD_ROOT"/>
                                <Directory Variable="OSNAME">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                    <File Name="BinaryInfo.xml">
                                        <CacheFileType Type="BINARY_INFO_FILE"/>
                                        <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                    </File>
                                    <File Name="BinaryInfo.xml.description">
                                        <CacheFileType Type="BINARY_INFO_FILE"/>
                                        <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                    </File>
                                </Directory>
                                <File Name="version">
                                    <CacheFileType Type="VERSION_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="pkg.xml">
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="pkg.xml.description">
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                    </Directory>
                </Directory>
            </Directory>
            <Directory Name="OxUpdates">
                <Directory Key="VERSION" formatString="%s.0.0">
                    <Directory Key="BUILD" formatString="BUILD%s">
                        <File Name="HotfixConfiguration.xml">
                            <CacheFileType Type="LOOSEUPDATES_CONFIG_FILE"/>
                        </File>
                        <Directory Variable="OSNAME">
                            <CacheDirectoryType Type="LOOSEUPDATES_INSTALLER_ROOT"/>
                            <Directory Name="Updates">
                                <CacheDirectoryType Type="LOOSEUPDATES_ROOT"/>
                            </Directory>
                            <File Name="PatchInstaller.exe">
                                <CacheFileType Type="LOOSEUPDATES_INSTALLER_FILE"/>
                            </File>
                        </Directory>
                        <Directory Key="SPMAJOR|SPMINOR" formatString="SP%s%s">
                            <File Name="HotfixConfiguration.xml">
                                <CacheFileType Type="HOTFIXES_CONFIG_FILE"/>
                            </File>
                            <File Name="CUConfiguration.xml">
                                <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_XML_FILE"/>
                            </File>
                            <Directory Variable="OSNAME">
                                <CacheDirectoryType Type="HOTFIXES_INSTALLER_ROOT"/>
                                <Directory Name="Updates">
                                    <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                </Directory>
                                <Directory Name="CumulativeUpdatePacks">
                                    <Directory Key="CUNUMBER" formatString="CU%s">
                                        <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                        <Directory Name="Config">
                                            <File Name="CumulativeUpdatePackInstallMap.xml">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                            </File>
                                        </Directory>
                                    </Directory>
                                </Directory>
                                <File Name="PatchInstaller.exe">
                                    <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                    </Directory>
                </Directory>
            </Directory>
        </Directory>
    </FolderStruct>
</UpdatePatches_CacheHierarchy>
)XML";

// New-format variant, returned when both sideBySide and newFormat are true. When sideBySide is
// false the accessor never looks at newFormat and returns the traditional text. This layout adds
// FeatureReleasesInfo.xml, tagged FEATURE_RELEASES_INFO_FILE, directly under OxMedia, beside the
// VERSION folders rather than inside a build. The media branch below it is the same as in the
// side-by-side text.
const char* const sm_DownloadCenterNewFormat = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<UpdatePatches_CacheHierarchy>
    <FolderStruct>
        <Directory Key="MEDIAROOT">
            <CacheDirectoryType Type="MEDIA_ROOT"/>
            <Directory Name="OxMedia">
                <File Name="FeatureReleasesInfo.xml">
                    <CacheFileType Type="FEATURE_RELEASES_INFO_FILE"/>
                </File>
                <Directory Key="VERSION" formatString="%s.0.0">
                    <Directory Key="BUILD" formatString="BUILD%s">
                        <CacheDirectoryType Type="BUILD_ROOT"/>
                        <Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s">
                            <Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows">
                                <CacheDirectoryType Type="DVD_ROOT"/>
                                <Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                </Directory>
                                <Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                </Directory>
                                <File Name="version.txt">
                                    <CacheFileType Type="VERSION_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="WinPackages.xml">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="BinaryInfo.xml">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="BinaryInfo.xml.description">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                            </Directory>
                            <Directory Name="Unix" Variable="OSNAME" checkValue="aix-ppc|aix-ppc-32|dwn-x86|fbsd-x86|fbsd-x8664|hp-ia64|linux-ppc64|linux-s390|linux-s390-31|linux-x86|linux-x8664|sol-sparc|sol-sparc-x86|sol-x86|sol-x8664|linux-ppc64-le|aix52-32|dwn-x8664|linux-arm64">
                                <CacheDirectoryType Type="DVD_ROOT"/>
                                <Directory Variable="OSNAME">
                                    <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                    <File Name="BinaryInfo.xml">
                                        <CacheFileType Type="BINARY_INFO_FILE"/>
                                        <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                    </File>
                                    <File Name="BinaryInfo.xml.description">
                                        <CacheFileType Type="BINARY_INFO_FILE"/>
                                        <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                    </File>
                                </Directory>
                                <File Name="version">
                                    <CacheFileType Type="VERSION_FILE"/>
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="pkg.xml">
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                                <File Name="pkg.xml.description">
                                    <CacheFileType Type="PACKAGES_SEED_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                    </Directory>
                </Directory>
            </Directory>
            <Directory Name="OxUpdates">
                <Directory Key="VERSION" formatString="%s.0.0">
                    <Directory Key="BUILD" formatString="BUILD%s">
                        <Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s">
                            <File Name="UpdatesInfo.xml">
                                <CacheFileType Type="UPDATES_INFO_FILE"/>
                            </File>
                            <File Name="MaintenanceReleasesInfo.xml">
                                <CacheFileType Type="MAINTENANCE_RELEASES_INFO_FILE"/>
                            </File>
                            <Directory Variable="OSNAME">
                                <CacheDirectoryType Type="HOTFIXES_INSTALLER_ROOT"/>
                                <Directory Name="Updates">
                                    <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                </Directory>
                                <Directory Name="CumulativeUpdatePacks">
                                    <Directory Key="CUNUMBER" formatString="CU%s">
                                        <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                        <Directory Name="Config">
                                            <File Name="CumulativeUpdatePackInstallMap.xml">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                            </File>
                                        </Directory>
                                    </Directory>
                                </Directory>
                                <File Name="PatchInstaller.exe">
                                    <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                    </Directory>
                </Directory>
            </Directory>
        </Directory>
    </FolderStruct>
</UpdatePatches_CacheHierarchy>
)XML";

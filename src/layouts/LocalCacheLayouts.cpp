// The texts of the built-in local-cache layouts: traditional and side-by-side.

#include <OxInstallCommonUtils/IFolderStruct.h>

// Holds two XML layouts of a local cache tree as raw string constants, built from the same
// Directory, File, CacheDirectoryType and CacheFileType elements as the download-centre texts.
// GetDefaultLocalCacheStruct in DefaultLayouts.cpp returns the side-by-side text when its flag is
// true and the traditional one otherwise; there is no third choice. Unlike the download-centre
// trees, neither has a BUILD level or an OxUpdates branch. Updates live inside each OS binaries
// folder under LooseUpdates. The two constants are independent literals with no shared state or
// call order.
const char* const sm_LocalCacheTraditional = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<UpdatePatches_CacheHierarchy>
    <FolderStruct>
        <Directory Key="MEDIAROOT">
            <CacheDirectoryType Type="MEDIA_ROOT"/>
            <Directory Name="OxMedia">
                <Directory Key="VERSION" formatString="%s.0.0">
                    <File Name="HotfixConfiguration.xml">
                        <CacheFileType Type="HOTFIXES_CONFIG_FILE"/>
                    </File>
                    <File Name="CUConfiguration.xml">
                        <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_XML_FILE"/>
                    </File>
                    <Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows">
                        <CacheDirectoryType Type="DVD_ROOT"/>
                        <Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64">
                            <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                            <Directory Name="LooseUpdates">
                                <Directory Name="Updates">
                                    <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                </Directory>
                                <Directory Key="CUNUMBER" formatString="CU%s">
                                    <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                    <Directory Name="Config">
                                        <File Name="CumulativeUpdatePackInstallMap.xml">
                                            <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                        </File>
                                        <File Name="OxUpdatePack_Cumulative.ini">
                                            <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_FILE"/>
                                        </File>
                                    </Directory>
                                    <Directory Name="Updates">
                                        <CacheDirectoryType Type="CU_HOTFIXES_ROOT"/>
                                    </Directory>
                                </Directory>
                                <File Name="PatchInstaller.exe">
                                    <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                        <Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows">
                            <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                            <Directory Name="LooseUpdates">
                                <Directory Name="Updates">
                                    <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                </Directory>
                                <Directory Key="CUNUMBER" formatString="CU%s">
                                    <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                    <Directory Name="Config">
                                        <File Name="CumulativeUpdatePackInstallMap.xml">
                                            <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                        </File>
                                        <File Name="OxUpdatePack_Cumulative.ini">
                                            <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_FILE"/>
                                        </File>
                                    </Directory>
                                    <Directory Name="Updates">
                                        <CacheDirectoryType Type="CU_HOTFIXES_ROOT"/>
                                    </Directory>
                                </Directory>
                                <File Name="PatchInstaller.exe">
                                    <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                        <File Name="version.txt">
                            <CacheFileType Type="VERSION_FILE"/>
                        </File>
                        <File Name="WinPackages.xml">
                            <CacheFileType Type="BINARY_INFO_FILE"/>
                        </File>
                        <File Name="BinaryInfo.xml">
                            <CacheFileType Type="BINARY_INFO_FILE"/>
                        </File>
                    </Directory>
                    <Directory Name="Unix" Variable="OSNAME" checkValue="aix-ppc|aix-ppc-32|dwn-x86|fbsd-x86|fbsd-x8664|hp-ia64|linux-ppc64|linux-s390|linux-s390-31|linux-x86|linux-x8664|sol-sparc|sol-sparc-x86|sol-x86|sol-x8664|linux-ppc64-le|aix52-32|dwn-x8664|linux-arm64">
                        <CacheDirectoryType Type="DVD_ROOT"/>
                        <Directory Variable="OSNAME">
                            <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                            <File Name="BinaryInfo.xml">
                                <CacheFileType Type="BINARY_INFO_FILE"/>
                            </File>
                            <Directory Name="LooseUpdates">
                                <Directory Name="Updates">
                                    <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                </Directory>
                                <Directory Key="CUNUMBER" formatString="CU%s">
                                    <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                    <Directory Name="Config">
                                        <File Name="CumulativeUpdatePackInstallMap.xml">
                                            <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                        </File>
                                        <File Name="OxUpdatePack_Cumulative.ini">
                                            <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_FILE"/>
                                        </File>
                                    </Directory>
                                    <Directory Name="Updates">
                                        <CacheDirectoryType Type="CU_HOTFIXES_ROOT"/>
                                    </Directory>
                                </Directory>
                                <File Name="PatchInstaller.exe">
                                    <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                </File>
                            </Directory>
                        </Directory>
                        <File Name="version">
                            <CacheFileType Type="VERSION_FILE"/>
                        </File>
                        <File Name="pkg.xml">
                            <CacheFileType Type="BINARY_INFO_FILE"/>
                        </File>
                    </Directory>
                </Directory>
            </Directory>
        </Directory>
    </FolderStruct>
</UpdatePatches_CacheHierarchy>
)XML";

// Side-by-side layout, returned when GetDefaultLocalCacheStruct gets true. Under VERSION it
// inserts a four-key SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID folder, named by SP%s%s_%s_R%s and
// tagged SERVICEPACK_ROOT. Two service packs of one VERSION, say SP12_7_R3 and SP12_8_R1,
// therefore get separate subtrees; the keys and placeholders must stay four and four. That folder
// holds the two configuration files of the traditional layout plus UpdatesInfo.xml and
// MaintenanceReleasesInfo.xml.
const char* const sm_LocalCacheSideBySide = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<UpdatePatches_CacheHierarchy>
    <FolderStruct>
        <Directory Key="MEDIAROOT">
            <CacheDirectoryType Type="MEDIA_ROOT"/>
            <File Name="FeatureReleasesInfo.xml">
                <CacheFileType Type="FEATURE_RELEASES_INFO_FILE"/>
            </File>
            <Directory Name="OxMedia">
                <Directory Key="VERSION" formatString="%s.0.0">
                    <Directory Key="SPMAJOR|SPMINOR|TRANSACTIONID|REVISIONID" formatString="SP%s%s_%s_R%s">
                        <CacheDirectoryType Type="SERVICEPACK_ROOT"/>
                        <File Name="HotfixConfiguration.xml">
                            <CacheFileType Type="HOTFIXES_CONFIG_FILE"/>
                        </File>
                        <File Name="CUConfiguration.xml">
                            <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_XML_FILE"/>
                        </File>
                        <File Name="UpdatesInfo.xml">
                            <CacheFileType Type="UPDATES_INFO_FILE"/>
                        </File>
                        <File Name="MaintenanceReleasesInfo.xml">
                            <CacheFileType Type="MAINTENANCE_RELEASES_INFO_FILE"/>
                        </File>
                        <Directory Name="Windows" Variable="OSNAME" checkValue="WinX64|Windows">
                            <CacheDirectoryType Type="DVD_ROOT"/>
                            <Directory Name="BinaryPayload" Variable="OSNAME" checkValue="WinX64">
                                <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                <Directory Name="LooseUpdates">
                                    <CacheDirectoryType Type="HOTFIXES_INSTALLER_ROOT"/>
                                    <Directory Name="Updates">
                                        <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                    </Directory>
                                    <Directory Key="CUNUMBER" formatString="CU%s">
                                        <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                        <Directory Name="Config">
                                            <File Name="CumulativeUpdatePackInstallMap.xml">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                            </File>
                                            <File Name="OxUpdatePack_Cumulative.ini">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_FILE"/>
                                            </File>
                                        </Directory>
                                        <Directory Name="Updates">
                                            <CacheDirectoryType Type="CU_HOTFIXES_ROOT"/>
                                        </Directory>
                                    </Directory>
                                    <File Name="PatchInstaller.exe">
                                        <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                    </File>
                                </Directory>
                            </Directory>
                            <Directory Name="BinaryPayload32" Variable="OSNAME" checkValue="Windows">
                                <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                <Directory Name="LooseUpdates">
                                    <CacheDirectoryType Type="HOTFIXES_INSTALLER_ROOT"/>
                                    <Directory Name="Updates">
                                        <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                    </Directory>
                                    <Directory Key="CUNUMBER" formatString="CU%s">
                                        <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                        <Directory Name="Config">
                                            <File Name="CumulativeUpdatePackInstallMap.xml">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                            </File>
                                            <File Name="OxUpdatePack_Cumulative.ini">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_FILE"/>
                                            </File>
                                        </Directory>
                                        <Directory Name="Updates">
                                            <CacheDirectoryType Type="CU_HOTFIXES_ROOT"/>
                                        </Directory>
                                    </Directory>
                                    <File Name="PatchInstaller.exe">
                                        <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                    </File>
                                </Directory>
                            </Directory>
                            <File Name="version.txt">
                                <CacheFileType Type="VERSION_FILE"/>
                            </File>
                            <File Name="WinPackages.xml">
                                <CacheFileType Type="BINARY_INFO_FILE"/>
                            </File>
                            <File Name="BinaryInfo.xml">
                                <CacheFileType Type="BINARY_INFO_FILE"/>
                            </File>
                        </Directory>
                        <Directory Name="Unix" Variable="OSNAME" checkValue="aix-ppc|aix-ppc-32|dwn-x86|fbsd-x86|fbsd-x8664|hp-ia64|linux-ppc64|linux-s390|linux-s390-31|linux-x86|linux-x8664|sol-sparc|sol-sparc-x86|sol-x86|sol-x8664|linux-ppc64-le|aix52-32|dwn-x8664|linux-arm64">
                            <CacheDirectoryType Type="DVD_ROOT"/>
                            <Directory Variable="OSNAME">
                                <CacheDirectoryType Type="OS_BINARIES_ROOT"/>
                                <File Name="BinaryInfo.xml">
                                    <CacheFileType Type="BINARY_INFO_FILE"/>
                                </File>
                                <Directory Name="LooseUpdates">
                                    <CacheDirectoryType Type="HOTFIXES_INSTALLER_ROOT"/>
                                    <Directory Name="Updates">
                                        <CacheDirectoryType Type="HOTFIXES_ROOT"/>
                                    </Directory>
                                    <Directory Key="CUNUMBER" formatString="CU%s">
                                        <CacheDirectoryType Type="CUMULATIVEUPDATEPACK_ROOT"/>
                                        <Directory Name="Config">
                                            <File Name="CumulativeUpdatePackInstallMap.xml">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_INSTALL_MAP_FILE"/>
                                            </File>
                                            <File Name="OxUpdatePack_Cumulative.ini">
                                                <CacheFileType Type="CUMULATIVEUPDATEPACK_CONFIG_FILE"/>
                                            </File>
                                        </Directory>
                                        <Directory Name="Updates">
                                            <CacheDirectoryType Type="CU_HOTFIXES_ROOT"/>
                                        </Directory>
                                    </Directory>
                                    <File Name="PatchInstaller.exe">
                                        <CacheFileType Type="HOTFIXES_INSTALLER_FILE"/>
                                    </File>
                                </Directory>
                            </Directory>
                            <File Name="version">
                                <CacheFileType Type="VERSION_FILE"/>
                            </File>
                            <File Name="pkg.xml">
                                <CacheFileType Type="BINARY_INFO_FILE"/>
                            </File>
                        </Directory>
                    </Directory>
                </Directory>
            </Directory>
        </Directory>
    </FolderStruct>
</UpdatePatches_CacheHierarchy>
)XML";

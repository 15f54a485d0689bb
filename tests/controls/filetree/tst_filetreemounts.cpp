// The folder tree's mount table (which volumes are shown, which ones are
// slow, which are network volumes) and the Samba user shares.
#include "CShareEnumerator.h"
#include "MountTable.h"
#include "TestGuiMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TestFileTreeMounts : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every classify row and queries parse against the same
    // empty folder; removableFromDeviceFacts builds its own populated folder instead.
    QTemporaryDir m_noSys; // an empty device folder: no device counts as removable

private slots:
    // Each row is one line in the /proc/self/mountinfo layout (ids, major:minor, root, mount
    // point, options, a dash, file system type, source), the mount point it should be found at,
    // and the flags expected for it.
    void classify_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("mountPoint");
        QTest::addColumn<bool>("volume");
        QTest::addColumn<bool>("slow");
        QTest::addColumn<bool>("network");
        QTest::addColumn<uint>("driveBit");
        // Keeps each case to one call with its name first; the strings are Latin-1, so the escaped
        // blank in the cifs row reaches the parser as the four characters backslash, 0, 4, 0.
        auto row = [](const char* name, const char* line, const char* point, bool volume, bool slow,
                      bool network, uint bit) {
            QTest::newRow(name) << QString::fromLatin1(line) << QString::fromLatin1(point) << volume << slow
                                << network << bit;
        };
        row("root disk", "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw", "/", true, false, false,
            DRIVE_BIT_FIXED);
        row("root overlay of a container", "1 0 0:50 / / rw - overlay overlay rw,lowerdir=/l", "/", true,
            false, false, DRIVE_BIT_FIXED);
        row("proc", "21 27 0:20 / /proc rw - proc proc rw", "/proc", false, false, false, DRIVE_BIT_FIXED);
        row("cgroup2", "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw",
            "/sys/fs/cgroup/unified", false, false, false, DRIVE_BIT_FIXED);
        // tmpfs is split by place: at /run/user/1000 it is not a volume, while the same type at
        // /tmp is a volume with the RAM disk bit.
        row("tmpfs below /run", "30 27 0:27 / /run/user/1000 rw - tmpfs tmpfs rw", "/run/user/1000", false,
            false, false, DRIVE_BIT_FIXED);
        row("tmpfs elsewhere is a RAM disk", "31 27 0:28 / /tmp rw - tmpfs tmpfs rw", "/tmp", true, false,
            false, DRIVE_BIT_RAMDISK);
        // An overlay at / counts as the root volume, but the same type deeper in the tree is not a
        // volume.
        row("overlay of a container",
            "60 27 0:51 / /var/lib/docker/overlay2/ab/merged rw - overlay overlay rw",
            "/var/lib/docker/overlay2/ab/merged", false, false, false, DRIVE_BIT_FIXED);
        row("snap image", "70 27 7:3 / /snap/core/123 ro - squashfs /dev/loop3 ro", "/snap/core/123", false,
            false, false, DRIVE_BIT_FIXED);
        // Same device 254:0 as the root disk, but its root field is /home/x rather than /, and it
        // is expected to be hidden.
        row("bind mount of a folder", "80 27 254:0 /home/x /srv/bind rw - ext4 /dev/vda rw", "/srv/bind",
            false, false, false, DRIVE_BIT_FIXED);
        row("second disk", "81 27 8:1 / /data rw - xfs /dev/sda1 rw", "/data", true, false, false,
            DRIVE_BIT_FIXED);
        row("nfs", "90 27 0:60 / /mnt/nas rw - nfs4 nas:/export rw", "/mnt/nas", true, true, true,
            DRIVE_BIT_REMOTE);
        // The octal escape \040 must be decoded, so the mount is found at "/mnt/My Music", not at
        // the raw text.
        row("cifs with a blank in its name", "91 27 0:61 / /mnt/My\\040Music rw - cifs //nas/My\\040Music rw",
            "/mnt/My Music", true, true, true, DRIVE_BIT_REMOTE);
        row("sshfs", "92 27 0:62 / /home/u/remote rw - fuse.sshfs u@host:/ rw", "/home/u/remote", true, true,
            true, DRIVE_BIT_REMOTE);
        // Both this row and sshfs are FUSE types and both are slow, but only fuse.sshfs counts as
        // network, so the subtype after "fuse." decides it.
        row("local FUSE", "93 27 0:63 / /home/u/vault rw - fuse.encfs encfs rw", "/home/u/vault", true, true,
            false, DRIVE_BIT_FIXED);
        row("automount point", "94 27 0:64 / /net rw - autofs systemd-1 rw", "/net", false, true, false,
            DRIVE_BIT_FIXED);
        // m_noSys gives no device facts, so the removable bit here can come only from the /media
        // place.
        row("removable by place", "95 27 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw", "/media/u/STICK",
            true, true, false, DRIVE_BIT_REMOVABLE);
        // Outside /media and with no device facts, the CD-ROM bit must come from the line's type
        // or device number.
        row("optical", "96 27 11:0 / /srv/disc ro - iso9660 /dev/sr0 ro", "/srv/disc", true, true, false,
            DRIVE_BIT_CDROM);
        // Below /run like the tmpfs row, so not a volume, yet it is still slow, network and
        // remote.
        row("desktop network folders", "97 30 0:65 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw",
            "/run/user/1000/gvfs", false, true, true, DRIVE_BIT_REMOTE);
    }

    // The volume and network expectations are checked by membership in Volumes and NetworkMounts,
    // not by a flag on the entry, so both lists must agree with bNetwork and the row's volume
    // column.
    void classify()
    {
        QFETCH(QString, line);
        QFETCH(QString, mountPoint);
        QFETCH(bool, volume);
        QFETCH(bool, slow);
        QFETCH(bool, network);
        QFETCH(uint, driveBit);
        const MountTable table = MountTable::Parse(line.toUtf8(), m_noSys.path());
        const MountEntry* entry = table.MountAt(mountPoint);
        // QVERIFY ends the row here, so a mount point the parser missed fails before the null
        // entry is dereferenced.
        QVERIFY(entry);
        QCOMPARE(entry->IsSlow(), slow);
        QCOMPARE(entry->bNetwork, network);
        QCOMPARE(entry->DriveTypeBit(), driveBit);
        const std::vector<const MountEntry*> volumes = table.Volumes();
        QCOMPARE(std::find(volumes.begin(), volumes.end(), entry) != volumes.end(), volume);
        const std::vector<const MountEntry*> networks = table.NetworkMounts();
        QCOMPARE(std::find(networks.begin(), networks.end(), entry) != networks.end(), network);
    }

    void queries()
    {
        const QByteArray text = "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
                                "90 27 0:60 / /mnt/nas rw - nfs4 nas:/export rw\n"
                                "91 90 8:1 / /mnt/nas/inner rw - ext4 /dev/sda1 rw\n"
                                "92 27 8:2 / /home/u/disk rw - ext4 /dev/sda2 rw\n"
                                "93 27 8:3 / /home/u/disk rw - ext4 /dev/sda3 rw\n"
                                "garbage line\n";
        // Six lines, one of them not a mount line; /home/u/disk is mounted twice, and
        // /mnt/nas/inner is a local disk inside the nfs mount.
        const MountTable table = MountTable::Parse(text, m_noSys.path());
        // The garbage line is dropped without failing the parse, leaving 5 entries.
        QCOMPARE(table.Entries().size(), size_t(5));
        QVERIFY(table.IsSlowPath(QStringLiteral("/mnt/nas")));
        QVERIFY(table.IsSlowPath(QStringLiteral("/mnt/nas/a/b")));
        // The deepest mount covering a path decides: /mnt/nas/inner/c falls under the ext4 mount,
        // not the nfs one.
        QVERIFY(!table.IsSlowPath(QStringLiteral("/mnt/nas/inner/c"))); // a local volume mounted inside
        // Matching is by whole path components, so /mnt/nasty is not under /mnt/nas even though
        // the text starts the same.
        QVERIFY(!table.IsSlowPath(QStringLiteral("/mnt/nasty")));
        // With two mounts at one point, the later line (sda3) is the one that covers paths below
        // it.
        QCOMPARE(table.MountOf(QStringLiteral("/home/u/disk/x"))->strSource, QStringLiteral("/dev/sda3"));
        QVERIFY(table.HasMountAtOrBelow(QStringLiteral("/home/u")));
        QVERIFY(table.HasMountAtOrBelow(QStringLiteral("/home/u/disk")));
        // "/home/u/di" is only a text prefix of "/home/u/disk", so it does not count.
        QVERIFY(!table.HasMountAtOrBelow(QStringLiteral("/home/u/di")));
        QCOMPARE(table.ChildMounts(QStringLiteral("/home/u")).keys(), QStringList{"disk"});
        // Keys are just the next component below the folder: /mnt yields "nas" but not the deeper
        // "nas/inner".
        QCOMPARE(table.ChildMounts(QStringLiteral("/mnt")).keys(), QStringList{"nas"});
        // A mount point mounted over twice is one volume, the topmost.
        int disks = 0;
        // Counts the volumes at the mount point that has two mounts; only one of them may be
        // listed.
        for (const MountEntry* volume : table.Volumes()) {
            disks += volume->strMountPoint == QLatin1String("/home/u/disk") ? 1 : 0;
        }
        QCOMPARE(disks, 1);
        // The root mount comes first in Volumes.
        QCOMPARE(table.Volumes().front()->strMountPoint, QStringLiteral("/"));
    }

    // Builds a small sysfs look-alike: device folders under devices/, and dev/block links named by
    // major:minor that point at them, so Parse can follow each mount's device number.
    void removableFromDeviceFacts()
    {
        // Device facts as sysfs gives them: a USB stick, and a card reader's
        // partition whose disk says "removable".
        QTemporaryDir sys;
        QDir root(sys.path());
        QVERIFY(root.mkpath(QStringLiteral("devices/pci0/usb1/1-1/host6/block/sdb/sdb1")));
        QVERIFY(root.mkpath(QStringLiteral("devices/pci0/ata2/block/sdc/sdc1")));
        QVERIFY(root.mkpath(QStringLiteral("devices/pci0/ata1/block/sda/sda1")));
        // Only the card reader's disk sdc gets a removable file; the stick's folders have none and
        // are reached only through a path containing usb1.
        QFile flag(root.filePath(QStringLiteral("devices/pci0/ata2/block/sdc/removable")));
        QVERIFY(flag.open(QIODevice::WriteOnly));
        flag.write("1\n");
        flag.close();
        // An empty partition file marks sdc1 as a partition; the test then expects the removable
        // flag of its disk, sdc, one level up.
        QFile(root.filePath(QStringLiteral("devices/pci0/ata2/block/sdc/sdc1/partition")))
            .open(QIODevice::WriteOnly);
        QVERIFY(root.mkpath(QStringLiteral("dev/block")));
        // The link names match the third field of the mount lines below: 8:17 is the stick, 8:33
        // the card, and 8:1 the fixed disk.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("devices/pci0/usb1/1-1/host6/block/sdb/sdb1")),
                            root.filePath(QStringLiteral("dev/block/8:17"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("devices/pci0/ata2/block/sdc/sdc1")),
                            root.filePath(QStringLiteral("dev/block/8:33"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("devices/pci0/ata1/block/sda/sda1")),
                            root.filePath(QStringLiteral("dev/block/8:1"))));
        const MountTable table = MountTable::Parse("95 27 8:17 / /srv/stick rw - vfat /dev/sdb1 rw\n"
                                                   "96 27 8:33 / /srv/card rw - exfat /dev/sdc1 rw\n"
                                                   "97 27 8:1 / /srv/fixed rw - ext4 /dev/sda1 rw\n",
                                                   sys.path());
        QVERIFY(table.MountAt(QStringLiteral("/srv/stick"))->bRemovable);
        QVERIFY(table.MountAt(QStringLiteral("/srv/card"))->bRemovable);
        QVERIFY(!table.MountAt(QStringLiteral("/srv/fixed"))->bRemovable);
        // A fixed ext4 disk outside /media is neither removable nor slow.
        QVERIFY(!table.MountAt(QStringLiteral("/srv/fixed"))->IsSlow());
    }

    // Writes one share file in the Samba usershare format into a temporary folder;
    // CShareEnumerator reads that folder when it is constructed.
    void userShares()
    {
        QTemporaryDir folder;
        QFile share(folder.filePath(QStringLiteral("music")));
        QVERIFY(share.open(QIODevice::WriteOnly));
        share.write("#VERSION 2\npath=/home/u/Music\ncomment=Songs\nusershare_acl=S-1-1-0:R\nguest_ok=n\n"
                    "sharename=Music\n");
        share.close();
        CShareEnumerator shares(folder.path());
        QCOMPARE(shares.Shares().size(), size_t(1));
        // The share's name comes from its sharename= line ("Music"), not from the file name
        // "music".
        QCOMPARE(shares.Shares().front().strName, QStringLiteral("Music"));
        QVERIFY(shares.IsShared(QStringLiteral("/home/u/Music")));
        // A trailing slash still matches the shared path, while a different case or the parent
        // folder does not.
        QVERIFY(shares.IsShared(QStringLiteral("/home/u/Music/")));
        QVERIFY(!shares.IsShared(QStringLiteral("/home/u/music"))); // names differ by case here
        QVERIFY(!shares.IsShared(QStringLiteral("/home/u")));
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("music"))));
        // Enumerate reads the folder again, so the deleted file's share goes away.
        shares.Enumerate();
        QVERIFY(!shares.IsShared(QStringLiteral("/home/u/Music")));
        // A folder that does not exist gives an empty list rather than an error.
        QVERIFY(CShareEnumerator(folder.filePath(QStringLiteral("missing"))).Shares().empty());
    }
};

TARNWICK_TEST_GUI_MAIN(TestFileTreeMounts)
#include "tst_filetreemounts.moc"

#!/bin/sh
# A device that writes 20 MiB/s, like a common USB stick, for window_stall_bench
# (root, cgroup v1 blkio):
#   bench/window/slow_device.sh up DIR     # DIR/mnt is the slow file system
#   build/bench/window/window_stall_bench --result DIR/mnt
#   bench/window/slow_device.sh down DIR   # undoes all of it
set -eu
usage() {
    echo "usage: slow_device.sh up DIR | down DIR"
    echo "  up    make DIR/mnt a file system on a loop device whose writes are limited to 20 MiB/s"
    echo "  down  undo all of it (DIR/mnt, the image and the limit)"
    echo "Root and cgroup v1 (blkio) are needed."
}
case ${1:-} in
-h|--help) usage; exit 0 ;;
up|down) [ $# -eq 2 ] || { usage >&2; exit 2; } ;;
*) usage >&2; exit 2 ;;
esac
what=$1
dir=$2
limit=/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device
case $what in
up)
    mkdir -p "$dir/mnt"
    truncate -s 2G "$dir/dev.img"
    loop=$(losetup -f --show "$dir/dev.img")
    echo "$loop" > "$dir/loopdev"
    mkfs.ext4 -q "$loop"
    mount "$loop" "$dir/mnt"
    majmin=$(lsblk -no MAJ:MIN "$loop" | tr -d ' ')
    echo "$majmin 20971520" > "$limit"
    echo "$dir/mnt on $loop ($majmin), writes limited to 20 MiB/s"
    ;;
down)
    loop=$(cat "$dir/loopdev")
    majmin=$(lsblk -no MAJ:MIN "$loop" | tr -d ' ')
    echo "$majmin 0" > "$limit"
    umount "$dir/mnt"
    losetup -d "$loop"
    rm -f "$dir/dev.img" "$dir/loopdev"
    rmdir "$dir/mnt"
    ;;
*)
    echo "usage: $0 up|down DIR" >&2
    exit 2
    ;;
esac

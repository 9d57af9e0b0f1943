#!/usr/bin/perl
# Independent reader for our Palm databases: loads a .pdb with Palm::PDB and
# prints its header items and every record's bytes in hexadecimal.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;

my $file = shift or die "usage: pdb_dump.pl FILE\n";
my $pdb = Palm::PDB->new;
$pdb->Load($file) or die "cannot load $file\n";
my @records = @{ $pdb->{records} || [] };
print "name=$pdb->{name}\n";
print "type=$pdb->{type}\n";
print "creator=$pdb->{creator}\n";
print "version=$pdb->{version}\n";
print "ctime=", $pdb->{ctime} + 2082844800, "\n";
print "count=", scalar(@records), "\n";
print "record=", unpack("H*", $_->{data}), "\n" for @records;

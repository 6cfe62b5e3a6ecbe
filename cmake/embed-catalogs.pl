#!/usr/bin/perl
# Writes a C++ source that holds compiled .mo images as byte arrays:
#   embed-catalogs.pl OUTPUT SYMBOL ENTRY...
# SYMBOL is a C identifier; each ENTRY is language|area|mo-path|host, where
# host is "true" for a language's host renderings and "false" otherwise.
# One process reads every image and writes the file: a shell pipeline per
# image cost a process start for each of hundreds of catalogs, which took
# minutes where starting processes is slow. Each image is a string literal
# of escapes, which compilers read in a moment where a brace list of the same
# bytes kept one core busy for minutes; its closing NUL is never read, as
# each table entry carries its image's own size. The output is replaced only
# when it changes, so nothing rebuilds for nothing.
use strict;
use warnings;

my ($out, $symbol, @entries) = @ARGV;
die "usage: embed-catalogs.pl OUTPUT SYMBOL ENTRY...\n" unless defined $symbol;

my $text = "// Generated from the .po catalogs; do not edit.\n#include \"Support/CatalogData.h\"\n\nnamespace {\n";
my @table;
for my $index (0 .. $#entries) {
    my ($language, $area, $path, $host) = split /\|/, $entries[$index];
    open(my $in, '<:raw', $path) or die "embed-catalogs.pl: cannot read $path: $!\n";
    local $/;
    my $image = <$in>;
    $image = '' unless defined $image;
    close $in;
    $text .= "const unsigned char image$index\[\] =\n";
    for (my $at = 0; $at < length $image; $at += 16) {
        $text .= '"' . join('', map { sprintf '\\x%02x', $_ } unpack('C*', substr($image, $at, 16))) . "\"\n";
    }
    $text .= "\"\";\n";
    push @table, sprintf('  {"%s", "%s", image%d, %d, %s},', $language, $area, $index, length $image, $host);
}
$text .= "const Support::CatalogData table[] = {\n" . join("\n", @table) . "\n};\n}\n\n";
$text .= "std::span<const Support::CatalogData> ${symbol}_catalogs()\n{\n  return table;\n}\n";

my $old;
if (open(my $existing, '<:raw', $out)) {
    local $/;
    $old = <$existing>;
    close $existing;
}
if (!defined $old || $old ne $text) {
    open(my $file, '>:raw', "$out.tmp") or die "embed-catalogs.pl: cannot write $out.tmp: $!\n";
    print $file $text;
    close $file or die "embed-catalogs.pl: cannot write $out.tmp: $!\n";
    rename "$out.tmp", $out or die "embed-catalogs.pl: cannot replace $out: $!\n";
}

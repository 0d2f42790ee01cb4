# SPDX-License-Identifier: BSD-3-Clause
#
# krevlin_version.mk - makes krevlin_version.h the way the CMake build does:
# cmake/krevlin_version.h.in with the version of CMakeLists.txt's project()
# (the one place the version is written). Included by src/Makefile; it needs
# make and perl only, so it also runs on its own:
#
#   make -f epics/src/krevlin_version.mk KREVLIN_TOP=<repository> \
#        KREVLIN_VERSION_H=<output file>

KREVLIN_VERSION_IN = $(KREVLIN_TOP)/cmake/krevlin_version.h.in
KREVLIN_VERSION_PROJECT = $(KREVLIN_TOP)/CMakeLists.txt
KREVLIN_VERSION_PERL ?= perl

# Refuses a project() without a MAJOR.MINOR.PATCH version and a template
# with a placeholder it does not know, so the header is never half made.
define KREVLIN_VERSION_SCRIPT
my ($$project, $$in) = @ARGV;
open my $$p, '<', $$project or die "$$project: $$!\n";
my $$text = do { local $$/; <$$p> };
$$text =~ /^\s*project\s*\(\s*Krevlin\s+VERSION\s+(\d+)\.(\d+)\.(\d+)[\s)]/m
    or die "$$project: no project(Krevlin VERSION MAJOR.MINOR.PATCH ...)\n";
my %v = (PROJECT_VERSION_MAJOR => $$1, PROJECT_VERSION_MINOR => $$2,
         PROJECT_VERSION_PATCH => $$3, PROJECT_VERSION => "$$1.$$2.$$3");
open my $$t, '<', $$in or die "$$in: $$!\n";
while (my $$line = <$$t>) {
    $$line =~ s/\@(\w+)\@/exists $$v{$$1} ? $$v{$$1} : die "$$in: unknown \@$$1\@\n"/ge;
    print $$line;
}
endef
export KREVLIN_VERSION_SCRIPT

$(KREVLIN_VERSION_H): $(KREVLIN_VERSION_PROJECT) $(KREVLIN_VERSION_IN)
	@$(RM) $@ $@.tmp
	$(KREVLIN_VERSION_PERL) -e "$$KREVLIN_VERSION_SCRIPT" $(KREVLIN_VERSION_PROJECT) $(KREVLIN_VERSION_IN) > $@.tmp
	mv $@.tmp $@

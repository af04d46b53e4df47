# vortana-room for an Agones fleet. Build from the repository's top folder:
#   docker build -f deploy/room.Dockerfile -t vortana-room:0.21.0 .
# Stage one builds with the packages scripts/setup installs; stage two holds the program, its
# catalogue and only the libraries it loads, and runs as an unprivileged user.
FROM debian:bookworm AS build
WORKDIR /src
COPY scripts/setup scripts/setup
RUN apt-get update -q && apt-get install -y -q --no-install-recommends ca-certificates \
    && scripts/setup && rm -rf /var/lib/apt/lists/*
COPY . .
RUN rm -rf build && cmake --preset release -DVORTANA_BENCH=OFF \
    && cmake --build --preset release --target vortana-room -j 6

FROM debian:bookworm-slim
RUN apt-get update -q && apt-get install -y -q --no-install-recommends \
        libcurl4 libssl3 libsimdjson14 libfreetype6 libspng0 libmpg123-0 zlib1g \
    && rm -rf /var/lib/apt/lists/*
# The same uid as the services' image: the rooms folder they share holds owner-only files.
RUN groupadd --system --gid 10001 vortana \
    && useradd --system --uid 10001 --gid vortana --home-dir /nonexistent --shell /usr/sbin/nologin vortana
COPY --from=build /src/build/release/vortana-room /opt/vortana/vortana-room
COPY --from=build /src/build/release/assets/i18n /opt/vortana/assets/i18n
COPY --from=build /src/build/release/assets/scripts /opt/vortana/assets/scripts
USER 10001:10001
# The room port every GameServer's configuration names (the fleet's containerPort).
ENV VORTANA_ROOM_PORTS=7654-7654
EXPOSE 7654/tcp
ENTRYPOINT ["/opt/vortana/vortana-room"]
CMD ["--rooms", "/var/lib/vortana/rooms"]
